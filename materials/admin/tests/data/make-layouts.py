# Writes the old-layout catalog scripts of the update tests beside itself (python3 make-layouts.py; the scripts are
# kept in the repository, so the tests need no Python).
import copy, os
I='INTEGER'; S='SMALLINT'; D='DOUBLE PRECISION'; B='BLOB'
def V(n): return 'VARCHAR(%d)' % n
TXT=V(2000)

# ---- the 3.1 tables that no step changes ----
unchanged = {
 'ABSCATEGORYOBJECT': [('STATUS',I),('BUSINESSCLASSESROOT',I)],
 'ACCESSCATEGORY': [('STATUS',I),('REFCOUNT',I),('ACCESSOBJECT',I),('ADMCATEGORY',I)],
 'ADMCATEGORY': [('CODE',I),('NAME',V(255)),('STATUS',I),('OBJECTID',V(35)),('PARTOF',I)],
 'ADMCATEGORYGROUP': [('CODE',I),('NAME',V(255)),('STATUS',I),('PARTOF',I)],
 'CODIFICATIONOBJECT': [('OBJECTS',I),('CODIFICATIONGROUP',I)],
 'CODIFICATIONOBJECTCODE': [('CODIFICATIONCODE',I),('CODIFICATIONOBJECT',I),('TEMPLATEITEM',I)],
 'CodificationObjectInTable': [('CODIFICATIONTABLE',I),('NAMEABLEOBJECT',I)],
 'PROPDEFENUMITEM': [('ITEMVALUE',V(80)),('CODE',V(8)),('PROPDEF',I)],
 'PROPSUBVALUE': [('OWNERPROPVALUE',I)],
 'PROPSUBVALUEITEM': [('PROPSUBVALUE',I),('ITEM',I)],
 'SELELEMENT': [('NAME',V(255)),('PARTOF',I),('REFOBJECT',I)],
 'SELROOT': [('OBJECTID',V(35))],
}

# ---- 1.3.3 ----
l133 = dict(copy.deepcopy(unchanged))
l133.update({
 'ARTICLE': [('LINES',B),('STATUS',I),('THEME',V(120)),('ARTICLEABLEOBJECT',I)],
 'ASSEMBLY': [('STATUS',I),('OBJECTID',V(35)),('VERSIONID',I),('NAME',V(255)),('DESCRIPTION',TXT),('EXTAPP',I)],
 'ASSEMBLYMEMBER': [('STATUS',I),('REFPHO',I),('ASSEMBLY',I),('DENIED',I),('SVALUE',V(255))],
 'CLASSIFICATIONLEAF': [('EXTKEY',V(80)),('ROOTKEY',V(80)),('PARTOF',I),('PROTOTYPE',I)],
 'CLASSIFICATIONNODE': [('EXTKEY',V(80)),('ROOTKEY',V(80)),('PARTOF',I),('DESCRIPTION',TXT)],
 'CODIFICATIONATTRIBUTE': [('NAME',V(255)),('STATUS',I),('CODIFICATIONTOPIC',I),('DESCRIPTION',TXT)],
 'CODIFICATIONATTRIBUTEITEM': [('ITEMVALUE',V(80)),('STATUS',I),('ATTRIBUTE',I)],
 'CODIFICATIONCODE': [('CODE',V(50)),('ATTRIBUTEITEM',I),('INTABLE',I),('GROUPINGITEM',I)],
 'CODIFICATIONGROUP': [('NAME',V(255)),('STATUS',I),('CODE',V(50)),('TEMPLATE',I),('PARTOF',I),('DESCRIPTION',TXT)],
 'CODIFICATIONTABLE': [('CODESIZE',I),('OPTIONS',I),('NAME',V(255)),('STATUS',I),('ATTRIBUTE',I),('DESCRIPTION',TXT)],
 'CODIFICATIONTEMPLATE': [('NAME',V(255)),('STATUS',I),('DESCRIPTION',TXT)],
 'CODIFICATIONTEMPLATEITEM': [('NUM',I),('CODIFICATIONTABLE',I),('TEMPLATE',I),('STATUS',I)],
 'CODIFICATIONTOPIC': [('NAME',V(255)),('STATUS',I),('NEEDATTRIBUTE',I),('TOPIC',I),('DESCRIPTION',TXT)],
 'CODIFICATIONTSV': [('CODE',V(50)),('TYPOSIZEVALUE',I)],
 'CONTEXT': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('PARTOF',I),('VERSIONID',I),('DESCRIPTION',TXT)],
 'CONTEXTGROUP': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('PARTOF',I),('DESCRIPTION',TXT)],
 'DEFINEDSIZEDEF': [('OBJECTID',V(35)),('NAME',V(255)),('MENTITYREFERENCE',I)],
 'DEFINEDSIZEVALUE': [('BU_MAX',D),('BU_MIN',D),('BU_ORIGIN',D),('FORMATTYPE',I),('TYPOSIZEVALUE',I),('DEFINEDSIZEDEF',I)],
 'DESIGNATIONPATTERN': [('OBJECTID',V(35)),('VERSIONID',I),('NAME',V(255)),('DESCRIPTION',TXT),('GOST_TU',I)],
 'EXTAPP': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('VERSIONID',I),('DESCRIPTION',TXT)],
 'EXTERNALENUM': [('EXTKEY',V(80)),('ROOTKEY',V(80))],
 'EXTERNALPROP': [('EXTKEY',V(80)),('ROOTKEY',V(80))],
 'EXTERNALPROPDEF': [('EXTKEY',V(80)),('ROOTKEY',V(80))],
 'EXTERNALPROPDEFCATEGORY': [('EXTKEY',V(80)),('ROOTKEY',V(80))],
 'FIELDDEF': [('EXPRESSION',V(255)),('PREFIX',V(50)),('ALIGNMENT',I),('FIELDTYPE',I),('STATUS',I),('OBJECTID',V(35)),
              ('VERSIONID',I),('NAME',V(255)),('GROUPINDEX',I),('DESIGNATIONPATTERN',I),('BASEDON',I),('PROPDEF',I),('DESCRIPTION',TXT)],
 'GOST_MAT': [('OBJECTID',V(35)),('NAME',V(255)),('URL',V(255)),('STATUS',I),('DESCRIPTION',TXT)],
 'GOST_SORT': [('OBJECTID',V(35)),('NAME',V(255)),('URL',V(255)),('STATUS',I),('DESCRIPTION',TXT)],
 'GOST_TU': [('OBJECTID',V(35)),('NAME',V(255)),('URL',V(255)),('STATUS',I),('DESCRIPTION',TXT)],
 'MATERIAL': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('CODE',V(50)),('ABILITY',I),('GOST_MAT',I),('PARTOF',I),('VERSIONID',I),('DESCRIPTION',TXT)],
 'MATERIALGROUP': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('PARTOF',I),('DESCRIPTION',TXT)],
 'MENTITYREFERENCE': [('OBJECTID',V(35))],
 'PROCESSING': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('PARTOF',I),('DESCRIPTION',TXT)],
 'PROCESSINGGROUP': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('PARTOF',I),('DESCRIPTION',TXT)],
 'PROPDEF': [('OBJECTID',V(35)),('OPTIONS',I),('NAME',V(255)),('MENTITYREFERENCE',I),('PROPTYPE',I),('CODE',V(50)),('PARTOF',I),('VERSIONID',I),('STATUS',I),('DESCRIPTION',TXT)],
 'PROPDEFGROUP': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('PARTOF',I),('DESCRIPTION',TXT)],
 'PROPERTIES': [('PROPHAVINGOBJECT',I),('PROPDEF',I)],
 'PROPVALUE': [('BU_ORIGIN',D),('BU_MIN',D),('BU_MAX',D),('TEXTVALUE',V(255)),('FORMATTYPE',I),('ENUMITEM',I),('CONTEXT',I),('PROPERTIES',I)],
 'SHAPE': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('PARTOF',I),('DESCRIPTION',TXT)],
 'SHAPEGROUP': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('PARTOF',I),('DESCRIPTION',TXT)],
 'SORTAMENT': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('GOST_SORT',I),('SHAPE',I),('PROCESSING',I),('VERSIONID',I),('DESCRIPTION',TXT)],
 'SORTAMENTEX': [('OBJECTID',V(35)),('STATUS',I),('NAME',V(255)),('CODE',V(50)),('TYPOSIZEVALUE',I),('SORTAMENTMATERIAL',I),('VERSIONID',I),('HASHCODE',I),('DESCRIPTION',TXT)],
 'SORTAMENTMATERIAL': [('STATUS',I),('GOST_TU',I),('MATERIAL',I),('SORTAMENT',I)],
 'SUBSTITUTION': [('SUBSTITUTEDBY',I),('SUBSTITUTES',I),('DESCRIPTION',TXT)],
 'TYPOSIZEVALUE': [('ITEMVALUE',V(80)),('ITEMKEY',V(80)),('CODE',V(50)),('SORTAMENT',I)],
 'ADMROLE': [('NAME',V(255))],
 'ADMUSER': [('NAME',V(255))],
})
version_old = [('NUM',I),('SUBNUM',I)]

# ---- 2.0: rows 0-8 done ----
def after20(t):
    t = copy.deepcopy(t)
    for name in ['ARTICLE']: t[name] = [('LINES',B),('STATUS',I),('THEME',V(120)),('OWNER',I)]
    t['ASSEMBLY'] = [('OPTIONS',I),('EXTAPP',I)]
    t['ASSEMBLYMEMBER'] = [('STATUS',I),('REFPHO',I),('ASSEMBLY',I)]
    for name in ['CLASSIFICATIONNODE','CODIFICATIONATTRIBUTE','CODIFICATIONGROUP','CODIFICATIONTABLE','CODIFICATIONTEMPLATE','CODIFICATIONTOPIC','SUBSTITUTION']:
        t[name] = [c for c in t[name] if c[0] != 'DESCRIPTION']
    t['CODIFICATIONTEMPLATEITEM'] = [('NUM',I),('CODIFICATIONTABLE',I),('TEMPLATE',I)]
    t['CONTEXT'] = [('OBJECTID',V(35)),('NAME',V(255)),('PARTOF',I),('OPTIONS',I)]
    t['DESIGNATIONPATTERN'] = [('OPTIONS',I),('OWNER',I)]
    t['EXTAPP'] = [('OBJECTID',V(35)),('OPTIONS',I),('NAME',V(255))]
    t['FIELDDEF'] = [('EXPRESSION',V(255)),('PREFIX',V(50)),('ALIGNMENT',I),('FIELDTYPE',I),('OPTIONS',I),('NUMB',I),('NATIVENUMB',I),('MEASUREMENTUNIT',I),('DESIGNATIONPATTERN',I),('BASEDON',I),('PROPDEF',I)]
    t['MATERIAL'] = [('OBJECTID',V(35)),('OPTIONS',I),('NAME',V(255)),('CODE',V(50)),('ABILITY',I),('GOST_MAT',I),('PARTOF',I)]
    t['PROPDEF'] = [('OBJECTID',V(35)),('OPTIONS',I),('NAME',V(255)),('MENTITYREFERENCE',V(35)),('PROPTYPE',I),('CODE',V(50)),('PARTOF',I)]
    t['PROPVALUE'] = [('BU_ORIGIN',D),('BU_MIN',D),('BU_MAX',D),('TEXTVALUE',V(255)),('FORMATTYPE',I),('ENUMITEM',I),('CONTEXT',I),('PROPHAVINGOBJECT',I),('PROPDEF',I)]
    t['SORTAMENT'] = [('OBJECTID',V(35)),('OPTIONS',I),('NAME',V(255)),('GOST_SORT',I),('SHAPE',I),('PROCESSING',I),('PARTOF',I)]
    t['SORTAMENTEX'] = [('OBJECTID',V(35)),('OPTIONS',I),('NAME',V(255)),('CODE',V(50)),('TYPOSIZEVALUE',I),('SORTAMENTMATERIAL',I)]
    t['SORTAMENTMATERIAL'] = [('OPTIONS',I),('GOST_TU',I),('MATERIAL',I),('SORTAMENT',I)]
    t['TYPOSIZEVALUE'] = [('ITEMVALUE',V(80)),('SORTAMENT',I),('OPTIONS',I)]
    t['EXTERNALPROPDEF'] = [('EXTKEY',V(80)),('ROOTKEY',V(80)),('MEASUREMENTUNIT',I)]
    t.update({
     'ABSTREENODE': [('OPTIONS',I),('OBJECTID',V(35)),('NAME',V(255)),('PARTOF',I),('PROPDEFDOMAIN',I)],
     'DESCRIPTION': [('STRINGS',B),('OWNER',I)],
     'GOST': [('OPTIONS',I),('OBJECTID',V(35)),('NAME',V(255)),('URL',V(255)),('TITLE',V(255))],
     'GOST_PROXY': [('OPTIONS',I),('OBJECTID',V(35)),('NAME',V(255)),('PARTOF',I),('GOST',I)],
     'CONFIGKEY': [('ID',V(255)),('DATA',V(255)),('PARTOF',I),('USERCONFIG',I)],
     'MEASUREMENTELEMENT': [('ID',V(35))],
     'PROPDEFDOMAIN': [('OPTIONS',I),('OBJECTID',V(35)),('NAME',V(255)),('PROPHAVINGOBJECT',I)],
     'SORTAMENTMEMBER': [('OPTIONS',I),('OBJECTID',V(35)),('NAME',V(255)),('PARTOF',I)],
     'SORTAMENTPROPDEF': [('OPTIONS',I),('PROPDEF',I),('SORTAMENT',I)],
     'USERCONFIG': [('CONFIG',B),('ID',V(255))],
     'PROPDEFFILTER': [('OPTIONS',I),('PROPDEFGROUP',I),('CONFIGKEY',I)],
    })
    for name in ['PROPERTIES','MATERIALGROUP','PROCESSINGGROUP','SHAPEGROUP','CONTEXTGROUP','PROPDEFGROUP','SHAPE','PROCESSING']:
        pass  # kept until 3.0 drops them
    return t

# ---- 3.0: rows 9-13 done ----
def after30(t, classification):
    t = copy.deepcopy(t)
    for name in ['PROPERTIES','MATERIALGROUP','PROCESSINGGROUP','SHAPEGROUP','CONTEXTGROUP','PROPDEFGROUP','SHAPE','PROCESSING',
                 'ADMROLE','ADMUSER','GOST_MAT','GOST_SORT','GOST_TU','DEFINEDSIZEDEF','DEFINEDSIZEVALUE','MENTITYREFERENCE','CODIFICATIONTSV']:
        t.pop(name, None)
    t['ASSEMBLYMEMBER'] = [('OPTIONS',I),('STATUS',I),('REFPHO',I),('ASSEMBLY',I),('ENUMITEM',I)]
    t['PROPVALUE'].append(('OPTIONS',I))
    t['TYPOSIZEVALUE'] = [('OPTIONS',I),('ITEMVALUE',V(255)),('ITEMKEY',V(80)),('SORTAMENT',I)]
    t['CODIFICATIONTABLE'].append(('TABLEOWNER',I))
    t['CODIFICATIONCODE'] = [('CODE',V(50)),('ATTRIBUTEITEM',I),('INTABLE',I)]
    t['CODIFICATIONATTRIBUTEITEM'] = [('ITEMVALUE',V(255)),('STATUS',I),('ATTRIBUTE',I)]
    t.update({
     'CUSTOMTREELEAF': [('OPTIONS',I),('OBJECTID',V(35)),('NAME',V(255)),('PARTOF',I),('CONFIGKEY',I)],
     'EXTOBJECTPROXY': [('CODE',V(255)),('OBJECTID',V(35)),('PARTOF',I),('OPTIONS',I),('PROPHAVINGOBJECT',I)],
     'COMPOSITE': [('COMPOSITEMEMBERS',I),('COMPOSITEOWNERS',I),('OPTIONS',I)],
     'COMPOSITEPART': [('COMPOSITE',I),('OPTIONS',I),('VMIN',D),('VMAX',D),('MEASUREMENTUNIT',I),('KIND',I)],
    })
    if classification:
        t.update({
         'CLASSIFICATIONLIBRARY': [('OPTIONS',I),('FILENAME',V(255))],
         'CLASSIFICATIONROUTINE': [('CODE',V(3)),('NAME',V(255)),('OPTIONS',I),('CLASSIFICATIONLIBRARY',I)],
         'CLASSIFICATIONFILTER': [('CODE',V(3)),('NAME',V(255)),('OPTIONS',I),('CLASSIFICATIONROUTINE',I)],
         'CLASSIFICATIONDISPATCHER': [],
        })
        t['CLASSIFICATIONLEAF'] = [('EXTKEY',V(80)),('PROTOTYPE',I)]
        t['CLASSIFICATIONNODE'] = [('EXTKEY',V(80))]
        for name in ['EXTERNALENUM','EXTERNALPROP','EXTERNALPROPDEFCATEGORY']: t[name] = [('EXTKEY',V(80))]
        t['EXTERNALPROPDEF'] = [('EXTKEY',V(80)),('MEASUREMENTUNIT',I)]
    return t

def header(name):
    return ('-- The catalog in the layout of version %s, for the tests of the database update. Loaded by the sqlite3\n'
            '-- command line and by psql (the tests write BYTEA for BLOB there). No table has a primary key: the old\n'
            '-- catalogs kept a unique index on BOLD_ID, which the update may drop with its column.\n' % name)

def create(tables, indexes):
    out = []
    for name in sorted(tables, key=str.upper):
        cols = ['BOLD_ID INTEGER NOT NULL', 'BOLD_TYPE SMALLINT NOT NULL'] + ['%s %s' % c for c in tables[name]]
        out.append('CREATE TABLE %s (%s);' % (name, ', '.join(cols)))
        out.append('CREATE UNIQUE INDEX I%s_BOLD_ID ON %s (BOLD_ID);' % (name.upper(), name))
    for name, col in indexes:
        out.append('CREATE INDEX IX_%s_%s ON %s (%s);' % (name, col, name, col))
    return out

def bold(tables, types, next_id, version_rows, version_layout_old):
    out = ['CREATE TABLE BOLD_ID (BOLD_ID INTEGER NOT NULL);', 'INSERT INTO BOLD_ID (BOLD_ID) VALUES (%d);' % next_id,
           'CREATE TABLE BOLD_TYPE (BOLD_TYPE SMALLINT NOT NULL, CLASSNAME VARCHAR(255));',
           'CREATE TABLE BOLD_OBJECT (BOLD_ID INTEGER NOT NULL, BOLD_TYPE SMALLINT NOT NULL);',
           'CREATE UNIQUE INDEX IBOLD_OBJECT_BOLD_ID ON BOLD_OBJECT (BOLD_ID);',
           'CREATE TABLE BOLD_TABLES (TABLENAME VARCHAR(255) NOT NULL);']
    if version_layout_old:
        out.append('CREATE TABLE VERSION (BOLD_ID INTEGER NOT NULL, BOLD_TYPE SMALLINT NOT NULL, NUM INTEGER, SUBNUM INTEGER);')
        out.append('CREATE UNIQUE INDEX IVERSION_BOLD_ID ON VERSION (BOLD_ID);')
        out.append('INSERT INTO VERSION (BOLD_ID, BOLD_TYPE, NUM, SUBNUM) VALUES (1, %d, %d, %d);' % ((types['VERSION'],) + version_rows))
    else:
        out.append('CREATE TABLE VERSION (ID VARCHAR(255), DATA VARCHAR(255));')
        out.append("INSERT INTO VERSION (ID, DATA) VALUES ('VERSION', '%s');" % version_rows)
    for name, code in sorted(types.items(), key=lambda x: x[1]):
        out.append("INSERT INTO BOLD_TYPE (BOLD_TYPE, CLASSNAME) VALUES (%d, '%s');" % (code, name))
    for name in sorted(tables, key=str.upper):
        out.append("INSERT INTO BOLD_TABLES (TABLENAME) VALUES ('%s');" % name.upper())
    return out

def q(v):
    if v is None: return 'NULL'
    if isinstance(v, str): return "'" + v.replace("'", "''") + "'"
    return str(v)

class Rows:
    def __init__(self, types): self.out = []; self.objects = []; self.types = types
    def add(self, table, cls, **cols):
        code = self.types[cls]
        names = ['BOLD_ID', 'BOLD_TYPE'] + list(cols.keys()) ; 
        bid = cols.pop('BOLD_ID') if 'BOLD_ID' in cols else None
        values = [bid, code] + [cols[k] for k in cols]
        names = ['BOLD_ID', 'BOLD_TYPE'] + [k for k in cols]
        self.out.append('INSERT INTO %s (%s) VALUES (%s);' % (table, ', '.join(names), ', '.join(q(v) for v in values)))
        self.objects.append((bid, code))
    def finish(self):
        return self.out + ['INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (%d, %d);' % o for o in self.objects]

def oid(n): return 'V%032X' % n

types133 = {'MATERIALGROUP':10,'MATERIAL':11,'SORTAMENT':12,'TYPOSIZEVALUE':13,'SORTAMENTMATERIAL':14,'SORTAMENTEX':15,
            'GOST_MAT':16,'GOST_SORT':17,'GOST_TU':18,'PROPDEF':19,'PROPVALUE':20,'DEFINEDSIZEDEF':21,'DEFINEDSIZEVALUE':22,
            'MENTITYREFERENCE':23,'PROPERTIES':24,'SHAPE':25,'SHAPEGROUP':26,'PROCESSING':27,'PROCESSINGGROUP':28,'CONTEXT':29,
            'CONTEXTGROUP':30,'PROPDEFGROUP':31,'DESIGNATIONPATTERN':32,'FIELDDEF':33,'ARTICLE':34,'CODIFICATIONTSV':35,
            'VERSION':36,'GOST':37,'CODIFICATIONGROUP':40,'CODIFICATIONATTRIBUTE':41,'CODIFICATIONATTRIBUTEITEM':42,
            'CODIFICATIONCODE':43,'CODIFICATIONOBJECT':44,'CODIFICATIONOBJECTCODE':45,'CODIFICATIONTABLE':46,
            'CODIFICATIONTEMPLATE':47,'CODIFICATIONTEMPLATEITEM':48,'CODIFICATIONTOPIC':49,'EXTAPP':50,'ASSEMBLY':51,
            'ASSEMBLYMEMBER':52,'SUBSTITUTION':53,'CLASSIFICATIONNODE':54,'CLASSIFICATIONLEAF':55,'EXTERNALPROPDEF':56,
            'CODIFICATIONOBJECTINTABLE':66,'ADMROLE':67,'ADMUSER':68,'PROPDEFENUMITEM':57}

DOC1 = 'Наименование:  Прокат сортовой\nстальной\nДата введения 01.01.2000'
DOC2 = 'Обозначение ГОСТ 2590-2006\nНаименование\tПрокат сортовой стальной горячекатаный круглый\nКод ОКП 09 3000'

def data133(r, sizes=None):
    r.add('MATERIALGROUP', 'MATERIALGROUP', BOLD_ID=10, OBJECTID=oid(10), STATUS=0, NAME='Стали конструкционные', PARTOF=-1, DESCRIPTION='Стали углеродистые качественные')
    r.add('MATERIAL', 'MATERIAL', BOLD_ID=20, OBJECTID=oid(20), STATUS=0, NAME='Сталь 20', CODE='', ABILITY=1, GOST_MAT=40, PARTOF=10, VERSIONID=0, DESCRIPTION='Сталь для цементуемых деталей')
    r.add('MATERIAL', 'MATERIAL', BOLD_ID=21, OBJECTID=oid(21), STATUS=0, NAME='Сталь 45', CODE='', ABILITY=1, GOST_MAT=40, PARTOF=10, VERSIONID=0, DESCRIPTION=None)
    r.add('GOST_MAT', 'GOST_MAT', BOLD_ID=40, OBJECTID=oid(40), NAME='ГОСТ 1050-88', URL='', STATUS=0, DESCRIPTION=DOC1)
    r.add('GOST_TU', 'GOST_TU', BOLD_ID=41, OBJECTID=oid(41), NAME='ГОСТ 1050-88', URL=None, STATUS=0, DESCRIPTION='без наименования')
    r.add('GOST_SORT', 'GOST_SORT', BOLD_ID=42, OBJECTID=oid(42), NAME='ГОСТ 2590-2006', URL='http://example.org/2590', STATUS=0, DESCRIPTION=DOC2)
    # The name of the first document in other case: byte order puts ГОСТ 2590-2006 between the two.
    r.add('GOST_TU', 'GOST_TU', BOLD_ID=46, OBJECTID=oid(46), NAME='гост 1050-88', URL=None, STATUS=0, DESCRIPTION=None)
    r.add('SHAPEGROUP', 'SHAPEGROUP', BOLD_ID=50, OBJECTID=oid(50), STATUS=0, NAME='Формы', PARTOF=-1, DESCRIPTION=None)
    r.add('SHAPE', 'SHAPE', BOLD_ID=51, OBJECTID=oid(51), STATUS=0, NAME='Круг', PARTOF=50, DESCRIPTION=None)
    r.add('PROCESSINGGROUP', 'PROCESSINGGROUP', BOLD_ID=52, OBJECTID=oid(52), NAME='Обработки', PARTOF=-1, DESCRIPTION=None, STATUS=0)
    r.add('PROCESSING', 'PROCESSING', BOLD_ID=53, OBJECTID=oid(53), NAME='Горячекатаный', PARTOF=52, DESCRIPTION=None, STATUS=0)
    r.add('PROPDEFGROUP', 'PROPDEFGROUP', BOLD_ID=54, OBJECTID=oid(54), NAME='Механические свойства', PARTOF=-1, DESCRIPTION=None, STATUS=0)
    r.add('MENTITYREFERENCE', 'MENTITYREFERENCE', BOLD_ID=60, OBJECTID='LENGTH')
    r.add('PROPDEF', 'PROPDEF', BOLD_ID=61, OBJECTID=oid(61), OPTIONS=0, NAME='Предел прочности', MENTITYREFERENCE=-1, PROPTYPE=0, CODE='SIGMA_B', PARTOF=54, VERSIONID=0, STATUS=0, DESCRIPTION='Временное сопротивление')
    # The masks of designation patterns were once the items of a property marked -1.
    r.add('PROPDEF', 'PROPDEF', BOLD_ID=65, OBJECTID=oid(65), OPTIONS=0, NAME='Маски', MENTITYREFERENCE=-1, PROPTYPE=1, CODE='MASKS', PARTOF=-1, VERSIONID=0, STATUS=-1, DESCRIPTION=None)
    r.add('PROPDEFENUMITEM', 'PROPDEFENUMITEM', BOLD_ID=66, ITEMVALUE='-###', CODE='1', PROPDEF=65)
    r.add('PROPDEFENUMITEM', 'PROPDEFENUMITEM', BOLD_ID=67, ITEMVALUE='x###', CODE='2', PROPDEF=65)
    r.add('PROPERTIES', 'PROPERTIES', BOLD_ID=62, PROPHAVINGOBJECT=20, PROPDEF=61)
    r.add('PROPVALUE', 'PROPVALUE', BOLD_ID=63, BU_ORIGIN=410.0, BU_MIN=410.0, BU_MAX=410.0, TEXTVALUE='', FORMATTYPE=1, ENUMITEM=-1, CONTEXT=-1, PROPERTIES=62)
    r.add('SORTAMENT', 'SORTAMENT', BOLD_ID=70, OBJECTID=oid(70), STATUS=0, NAME='Круг', GOST_SORT=42, SHAPE=51, PROCESSING=53, VERSIONID=0, DESCRIPTION='Круг горячекатаный')
    r.add('DEFINEDSIZEDEF', 'DEFINEDSIZEDEF', BOLD_ID=80, OBJECTID=oid(80), NAME='Диаметр', MENTITYREFERENCE=60)
    r.add('DEFINEDSIZEDEF', 'DEFINEDSIZEDEF', BOLD_ID=81, OBJECTID=oid(81), NAME='Диаметр', MENTITYREFERENCE=60)
    r.add('DEFINEDSIZEDEF', 'DEFINEDSIZEDEF', BOLD_ID=82, OBJECTID=oid(82), NAME='Длина', MENTITYREFERENCE=60)
    r.add('DEFINEDSIZEDEF', 'DEFINEDSIZEDEF', BOLD_ID=83, OBJECTID=oid(83), NAME='Масса', MENTITYREFERENCE=None)
    vid = 1000
    for i, d in enumerate(sizes or [10, 12, 16]):
        tid = 100 + i
        r.add('TYPOSIZEVALUE', 'TYPOSIZEVALUE', BOLD_ID=tid, ITEMVALUE='%d' % d, ITEMKEY='%d' % d, CODE='', SORTAMENT=70)
        for defid, val in ((81 if i % 2 else 80, float(d)), (82, 6000.0), (83, d * 0.006)):
            r.add('DEFINEDSIZEVALUE', 'DEFINEDSIZEVALUE', BOLD_ID=vid, BU_MAX=val, BU_MIN=val, BU_ORIGIN=val, FORMATTYPE=1, TYPOSIZEVALUE=tid, DEFINEDSIZEDEF=defid)
            vid += 1
        r.add('CODIFICATIONTSV', 'CODIFICATIONTSV', BOLD_ID=90 + i, CODE='%02d' % (i + 1), TYPOSIZEVALUE=tid)
    r.add('SORTAMENTMATERIAL', 'SORTAMENTMATERIAL', BOLD_ID=200, STATUS=0, GOST_TU=41, MATERIAL=20, SORTAMENT=70)
    r.add('SORTAMENTMATERIAL', 'SORTAMENTMATERIAL', BOLD_ID=201, STATUS=0, GOST_TU=46, MATERIAL=21, SORTAMENT=70)
    r.add('SORTAMENTEX', 'SORTAMENTEX', BOLD_ID=210, OBJECTID=oid(210), STATUS=0, NAME='Круг 10 ГОСТ 2590-2006 / Сталь 20 ГОСТ 1050-88', CODE='', TYPOSIZEVALUE=100, SORTAMENTMATERIAL=200, VERSIONID=0, HASHCODE=0, DESCRIPTION=None)
    r.add('DESIGNATIONPATTERN', 'DESIGNATIONPATTERN', BOLD_ID=220, OBJECTID=oid(220), VERSIONID=0, NAME='', DESCRIPTION=None, GOST_TU=41)
    r.add('FIELDDEF', 'FIELDDEF', BOLD_ID=221, EXPRESSION='sortamentMaterial.gost_TU.name', PREFIX='', ALIGNMENT=0, FIELDTYPE=0, STATUS=0, OBJECTID=oid(221), VERSIONID=0, NAME='', GROUPINDEX=0, DESIGNATIONPATTERN=220, BASEDON=-1, PROPDEF=-1, DESCRIPTION=None)
    r.add('CONTEXTGROUP', 'CONTEXTGROUP', BOLD_ID=230, OBJECTID=oid(230), STATUS=0, NAME='Контексты', PARTOF=-1, DESCRIPTION=None)
    r.add('CONTEXT', 'CONTEXT', BOLD_ID=231, OBJECTID=oid(231), STATUS=0, NAME='При 20 °С', PARTOF=230, VERSIONID=0, DESCRIPTION=None)
    r.add('CLASSIFICATIONNODE', 'CLASSIFICATIONNODE', BOLD_ID=240, EXTKEY='A', ROOTKEY='B', PARTOF=-1, DESCRIPTION=None)
    r.add('CLASSIFICATIONLEAF', 'CLASSIFICATIONLEAF', BOLD_ID=241, EXTKEY='C', ROOTKEY=None, PARTOF=240, PROTOTYPE=-1)
    r.add('EXTERNALPROPDEF', 'EXTERNALPROPDEF', BOLD_ID=242, EXTKEY='P', ROOTKEY='Q')

def script(name, tables, indexes, types, next_id, version, old, data):
    out = [header(name)] + create(tables, indexes) + bold(tables, types, next_id, version, old)
    r = Rows(types); data(r); out += r.finish()
    return '\n'.join(out) + '\n'

dest = os.path.dirname(os.path.abspath(__file__))
open(dest + '/layout-1.3.3.sql', 'w').write(script('1.3.3', l133, [('PROPVALUE','PROPERTIES'), ('ARTICLE','ARTICLEABLEOBJECT'), ('TYPOSIZEVALUE','SORTAMENT')], types133, 5000, (13, 3), True, data133))

types20 = dict(types133)
types20.update({'CONFIGKEY':105,'DESCRIPTION':106,'GOST_PROXY':107,'GOSTGROUP':108,'MEASUREMENTELEMENT':109,'MEASUREMENTENTITY':110,
                'MEASUREMENTUNIT':111,'PROPDEFDOMAIN':112,'SORTAMENTGROUP':113,'SORTAMENTMATERIALS':6,'SORTAMENTMEMBER':114,
                'SORTAMENTPROPDEF':115,'SORTAMENTPROPDEFS':115,'USERCONFIG':116,'PROPDEFFILTER':117,'PROPDEFFILTERS':117,
                'PROPDEFENUMITEM':57})
SYSCONFIG = '{4DBD5118-AFFD-58BC-B5C8-0015BC48A769}'

def data20(r, legacy=True, merged=False, keys_merged=None):
    if keys_merged is None: keys_merged = merged
    T = 'ABSTREENODE'
    for bid, cls, name, opts in ((10,'MATERIALGROUP','Стали конструкционные',0),(50,'SHAPEGROUP','Формы',0),(52,'PROCESSINGGROUP','Обработки',0),
                                 (54,'PROPDEFGROUP','Механические свойства',0),(230,'CONTEXTGROUP','Контексты',0),
                                 (300,'GOSTGROUP','Документы на материалы',1),(301,'GOSTGROUP','Документы на сортаменты',2),
                                 (302,'GOSTGROUP','Документы на технические условия',4),(303,'SORTAMENTGROUP','Сортаменты',0),
                                 (304,'PROPDEFGROUP','Определяемые размеры',16)):
        r.add(T, cls, BOLD_ID=bid, OPTIONS=opts, OBJECTID=oid(bid), NAME=name, PARTOF=-1, PROPDEFDOMAIN=-1)
    r.add('SORTAMENTMEMBER', 'SHAPE', BOLD_ID=51, OPTIONS=0, OBJECTID=oid(51), NAME='Круг', PARTOF=50)
    r.add('SORTAMENTMEMBER', 'PROCESSING', BOLD_ID=53, OPTIONS=0, OBJECTID=oid(53), NAME='Горячекатаный', PARTOF=52)
    r.add('MATERIAL', 'MATERIAL', BOLD_ID=20, OBJECTID=oid(20), OPTIONS=0, NAME='Сталь 20', CODE='', ABILITY=1, GOST_MAT=40, PARTOF=10)
    r.add('MATERIAL', 'MATERIAL', BOLD_ID=21, OBJECTID=oid(21), OPTIONS=0, NAME='Сталь 45', CODE='', ABILITY=1, GOST_MAT=40, PARTOF=10)
    r.add('GOST', 'GOST', BOLD_ID=310, OPTIONS=0, OBJECTID=oid(310), NAME='ГОСТ 1050-88', URL='', TITLE='Прокат сортовой стальной.')
    r.add('GOST', 'GOST', BOLD_ID=311, OPTIONS=0, OBJECTID=oid(311), NAME='ГОСТ 2590-2006', URL='', TITLE='Прокат сортовой стальной горячекатаный круглый.')
    r.add('GOST_PROXY', 'GOST_MAT', BOLD_ID=40, OPTIONS=0, OBJECTID=oid(40), NAME='', PARTOF=300, GOST=310)
    r.add('GOST_PROXY', 'GOST_TU', BOLD_ID=41, OPTIONS=0, OBJECTID=oid(41), NAME='', PARTOF=302, GOST=310)
    r.add('GOST_PROXY', 'GOST_SORT', BOLD_ID=42, OPTIONS=0, OBJECTID=oid(42), NAME='', PARTOF=301, GOST=311)
    r.add('PROPDEF', 'PROPDEF', BOLD_ID=61, OBJECTID=oid(61), OPTIONS=0, NAME='Предел прочности', MENTITYREFERENCE='', PROPTYPE=0, CODE='SIGMA_B', PARTOF=54)
    r.add('PROPVALUE', 'PROPVALUE', BOLD_ID=63, BU_ORIGIN=410.0, BU_MIN=410.0, BU_MAX=410.0, TEXTVALUE='', FORMATTYPE=1, ENUMITEM=-1, CONTEXT=-1, PROPHAVINGOBJECT=20, PROPDEF=61, **({'OPTIONS': 0} if merged else {}))
    for bid, name in ((80,'Диаметр'),(82,'Длина'),(83,'Масса')):
        r.add('PROPDEF', 'PROPDEF', BOLD_ID=bid, OBJECTID=oid(bid), OPTIONS=0, NAME=name, MENTITYREFERENCE='LENGTH' if bid != 83 else '', PROPTYPE=0, CODE=name, PARTOF=304)
    r.add('SORTAMENT', 'SORTAMENT', BOLD_ID=70, OBJECTID=oid(70), OPTIONS=0, NAME='Круг', GOST_SORT=42, SHAPE=51, PROCESSING=53, PARTOF=303)
    r.add('SORTAMENT', 'SORTAMENT', BOLD_ID=71, OBJECTID=oid(71), OPTIONS=0, NAME='Квадрат', GOST_SORT=42, SHAPE=51, PROCESSING=53, PARTOF=303)
    vid = 1000
    for i, d in enumerate([10, 12, 16]):
        tid = 100 + i
        if merged: r.add('TYPOSIZEVALUE', 'TYPOSIZEVALUE', BOLD_ID=tid, OPTIONS=0, ITEMVALUE='%d' % d, ITEMKEY='%d' % d, SORTAMENT=70)
        else: r.add('TYPOSIZEVALUE', 'TYPOSIZEVALUE', BOLD_ID=tid, ITEMVALUE='%d' % d, SORTAMENT=70, OPTIONS=0)
        for defid, val in ((80, float(d)), (82, 6000.0), (83, d * 0.006)):
            extra = {'OPTIONS': 0} if merged else {}
            r.add('PROPVALUE', 'PROPVALUE', BOLD_ID=vid, BU_ORIGIN=val, BU_MIN=val, BU_MAX=val, TEXTVALUE='', FORMATTYPE=1, ENUMITEM=-1, CONTEXT=-1, PROPHAVINGOBJECT=tid, PROPDEF=defid, **extra)
            vid += 1
        if legacy: r.add('CODIFICATIONTSV', 'CODIFICATIONTSV', BOLD_ID=90 + i, CODE='%02d' % (i + 1), TYPOSIZEVALUE=tid)
    # The sizes in the order they were made, not in their id order.
    for bid, propdef in ((322, 80), (321, 82), (320, 83)):
        r.add('SORTAMENTPROPDEF', 'SORTAMENTPROPDEF', BOLD_ID=bid, OPTIONS=0, PROPDEF=propdef, SORTAMENT=70)
    # A size made by the program of 2.0 is a value of the defined-size value class, in the values' table.
    r.add('SORTAMENT', 'SORTAMENT', BOLD_ID=72, OBJECTID=oid(72), OPTIONS=0, NAME='Уголок', GOST_SORT=42, SHAPE=51, PROCESSING=53, PARTOF=303)
    for bid, name in ((84, 'Толщина t'), (85, 'Ширина b')):
        r.add('PROPDEF', 'PROPDEF', BOLD_ID=bid, OBJECTID=oid(bid), OPTIONS=0, NAME=name, MENTITYREFERENCE='LENGTH', PROPTYPE=0, CODE=name, PARTOF=304)
    if merged: r.add('TYPOSIZEVALUE', 'TYPOSIZEVALUE', BOLD_ID=110, OPTIONS=0, ITEMVALUE='50x50x5', ITEMKEY='50x50x5', SORTAMENT=72)
    else: r.add('TYPOSIZEVALUE', 'TYPOSIZEVALUE', BOLD_ID=110, ITEMVALUE='50x50x5', SORTAMENT=72, OPTIONS=0)
    for bid, cls, propdef, val in ((1030, 'PROPVALUE', 84, 0.005), (1031, 'PROPVALUE' if merged else 'DEFINEDSIZEVALUE', 85, 0.05)):
        extra = {'OPTIONS': 0} if merged else {}
        r.add('PROPVALUE', cls, BOLD_ID=bid, BU_ORIGIN=val, BU_MIN=val, BU_MAX=val, TEXTVALUE='', FORMATTYPE=1, ENUMITEM=-1, CONTEXT=-1, PROPHAVINGOBJECT=110, PROPDEF=propdef, **extra)
    for bid, propdef in ((323, 84), (324, 85)):
        r.add('SORTAMENTPROPDEF', 'SORTAMENTPROPDEF', BOLD_ID=bid, OPTIONS=0, PROPDEF=propdef, SORTAMENT=72)
    r.add('SORTAMENTMATERIAL', 'SORTAMENTMATERIAL', BOLD_ID=200, OPTIONS=0, GOST_TU=41, MATERIAL=20, SORTAMENT=70)
    r.add('SORTAMENTEX', 'SORTAMENTEX', BOLD_ID=210, OBJECTID=oid(210), OPTIONS=0, NAME='Круг 10 ГОСТ 2590-2006 / Сталь 20 ГОСТ 1050-88', CODE='', TYPOSIZEVALUE=100, SORTAMENTMATERIAL=200)
    r.add('DESIGNATIONPATTERN', 'DESIGNATIONPATTERN', BOLD_ID=220, OPTIONS=0, OWNER=41)
    r.add('FIELDDEF', 'FIELDDEF', BOLD_ID=221, EXPRESSION='sortamentMaterial.gost_TU.gost.name', PREFIX='', ALIGNMENT=0, FIELDTYPE=0, OPTIONS=0, NUMB=0, NATIVENUMB=0, MEASUREMENTUNIT=-1, DESIGNATIONPATTERN=220, BASEDON=-1, PROPDEF=-1)
    r.add('CONTEXT', 'CONTEXT', BOLD_ID=231, OBJECTID=oid(231), OPTIONS=0, NAME='При 20 °С', PARTOF=230)
    if keys_merged:
        r.add('CLASSIFICATIONNODE', 'CLASSIFICATIONNODE', BOLD_ID=240, EXTKEY='AB')
        r.add('CLASSIFICATIONLEAF', 'CLASSIFICATIONLEAF', BOLD_ID=241, EXTKEY='C', PROTOTYPE=-1)
        r.add('EXTERNALPROPDEF', 'EXTERNALPROPDEF', BOLD_ID=242, EXTKEY='PQ', MEASUREMENTUNIT=-1)
    else:
        r.add('CLASSIFICATIONNODE', 'CLASSIFICATIONNODE', BOLD_ID=240, EXTKEY='A', ROOTKEY='B', PARTOF=-1)
        r.add('CLASSIFICATIONLEAF', 'CLASSIFICATIONLEAF', BOLD_ID=241, EXTKEY='C', ROOTKEY=None, PARTOF=240, PROTOTYPE=-1)
        r.add('EXTERNALPROPDEF', 'EXTERNALPROPDEF', BOLD_ID=242, EXTKEY='P', ROOTKEY='Q', MEASUREMENTUNIT=-1)
    r.add('CODIFICATIONTOPIC', 'CODIFICATIONTOPIC', BOLD_ID=400, NAME='Типоразмер', STATUS=0, NEEDATTRIBUTE=0, TOPIC=2)
    r.add('USERCONFIG', 'USERCONFIG', BOLD_ID=500, CONFIG=None, ID=SYSCONFIG)
    # A filter of property definitions: two groups under one key of the system configuration.
    r.add('CONFIGKEY', 'CONFIGKEY', BOLD_ID=510, ID='PropDefFilter', DATA='', PARTOF=-1, USERCONFIG=500)
    r.add('CONFIGKEY', 'CONFIGKEY', BOLD_ID=511, ID='Размеры', DATA='', PARTOF=510, USERCONFIG=-1)
    for bid, group in ((520, 304), (521, 54)):
        r.add('PROPDEFFILTER', 'PROPDEFFILTER', BOLD_ID=bid, OPTIONS=0, PROPDEFGROUP=group, CONFIGKEY=511)

l20 = after20(l133)
open(dest + '/layout-2.0.sql', 'w').write(script('2.0', l20, [('PROPVALUE','PROPHAVINGOBJECT'), ('CODIFICATIONCODE','GROUPINGITEM'), ('TYPOSIZEVALUE','SORTAMENT')], types20, 5000, (20, 0), True, lambda r: data20(r)))

types30 = dict(types20)
for k in ('PROPERTIES','DEFINEDSIZEDEF','DEFINEDSIZEVALUE','MENTITYREFERENCE','CODIFICATIONTSV','VERSION','ADMROLE','ADMUSER',
          'MATERIALGROUP','SHAPEGROUP','PROCESSINGGROUP','CONTEXTGROUP','SHAPE','PROCESSING'):
    pass
types30.pop('DEFINEDSIZEVALUE'); types30.pop('VERSION'); types30.pop('CODIFICATIONTSV'); types30.pop('PROPERTIES'); types30.pop('DEFINEDSIZEDEF'); types30.pop('MENTITYREFERENCE')
types30.pop('ADMROLE'); types30.pop('ADMUSER')
types30.pop('CODIFICATIONOBJECTINTABLE'); types30['SUBOBJECTINTABLE'] = 66
types30.update({'CUSTOMTREELEAF':120,'COATINGGROUP':121,'COATING':122,'EXTOBJECTPROXY':123,'SELECTEDABLEOBJECT':124,'COMPOSITE':125,'COMPOSITEPART':126})
types301 = dict(types30)
types300 = dict(types30)
types300.update({'CODIFICATIONROOTOBJECT':127,'CLASSIFICATIONLIBRARY':130,'CLASSIFICATIONROUTINE':131,'CLASSIFICATIONFILTER':132,'CLASSIFICATIONDISPATCHER':133})
l301 = after30(l20, False)
l300 = after30(l20, True)
open(dest + '/layout-3.0.1.sql', 'w').write(script('3.0 before the classification tables (3.0.1)', l301, [('PROPVALUE','PROPHAVINGOBJECT'), ('CLASSIFICATIONNODE','ROOTKEY')], types301, 5000, '3.0', False, lambda r: data20(r, legacy=False, merged=True, keys_merged=False)))
open(dest + '/layout-3.0.sql', 'w').write(script('3.0', l300, [('PROPVALUE','PROPHAVINGOBJECT')], types300, 5000, '3.0', False, lambda r: data20(r, legacy=False, merged=True, keys_merged=True)))
