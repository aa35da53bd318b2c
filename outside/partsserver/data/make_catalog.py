#!/usr/bin/env python3
"""Writes catalog.xml, the fastener catalog the standard-parts server ships, from the dimension tables of
the public standards below (nominal values, millimetres). Run it after changing a table; the XML is the
file the server reads."""
import sys
from xml.sax.saxutils import quoteattr

THREADS = [6, 8, 10, 12, 16]
PITCH = {6: 1, 8: 1.25, 10: 1.5, 12: 1.75, 16: 2}
# ISO 4014 / ISO 4017 / ISO 4032: width across flats s, head height k, nut height m.
ISO_S = {6: 10, 8: 13, 10: 16, 12: 18, 16: 24}
ISO_K = {6: 4, 8: 5.3, 10: 6.4, 12: 7.5, 16: 10}
ISO_NUT_M = {6: 5.2, 8: 6.8, 10: 8.4, 12: 10.8, 16: 14.8}
# GOST 7798-70 bolts and GOST 5915-70 nuts: s, k, m.
GOST_S = {6: 10, 8: 13, 10: 17, 12: 19, 16: 24}
GOST_K = {6: 4, 8: 5.5, 10: 7, 12: 8, 16: 10}
GOST_NUT_M = {6: 5, 8: 6.5, 10: 8, 12: 10, 16: 13}
# Thread length of bolts up to 125 mm long (ISO 4014, GOST 7798): 2d + 6.
def b_bolt(d):
    return 2 * d + 6
LENGTHS_4014 = {6: [30, 35, 40, 45, 50, 60], 8: [40, 45, 50, 55, 60, 70, 80], 10: [45, 50, 60, 70, 80, 90, 100],
                12: [50, 60, 70, 80, 90, 100, 120], 16: [65, 70, 80, 90, 100, 120, 140, 160]}
# GOST 7798-70 lists its bolts from shorter lengths than ISO 4014 does: the commonly made shorter ones are added to the
# ISO 4014 list (M10x40 ГОСТ 7798-70, not an ISO 4014 size, among them).
LENGTHS_7798 = {d: sorted(set(LENGTHS_4014[d]) | set({10: [25, 30, 35, 40]}.get(d, []))) for d in THREADS}
LENGTHS_4017 = {6: [12, 16, 20, 25, 30, 35, 40, 50, 60], 8: [16, 20, 25, 30, 35, 40, 50, 60, 70, 80],
                10: [20, 25, 30, 35, 40, 50, 60, 70, 80, 100], 12: [25, 30, 35, 40, 50, 60, 70, 80, 100, 120],
                16: [30, 35, 40, 50, 60, 70, 80, 100, 120, 150]}
LENGTHS_STUD = {6: [25, 30, 35, 40, 50, 60], 8: [30, 35, 40, 50, 60, 70, 80], 10: [35, 40, 50, 60, 70, 80, 100],
                12: [40, 50, 60, 70, 80, 100, 120], 16: [50, 60, 70, 80, 100, 120, 150]}
# ISO 7089 / GOST 11371-78 plain washers: d1, d2, h.
ISO_7089 = {6: (6.4, 12, 1.6), 8: (8.4, 16, 1.6), 10: (10.5, 20, 2), 12: (13, 24, 2.5), 16: (17, 30, 3)}
GOST_11371 = {6: (6.4, 12.5, 1.6), 8: (8.4, 17, 1.6), 10: (10.5, 21, 2), 12: (13, 24, 2.5), 16: (17, 30, 3)}
# ISO 7093-1 large washers.
ISO_7093 = {6: (6.4, 18, 1.6), 8: (8.4, 24, 2), 10: (10.5, 30, 2.5), 12: (13, 37, 3), 16: (17, 50, 3)}
# GOST 6402-70 spring washers, normal series: d, s = b.
GOST_6402 = {6: (6.1, 1.4), 8: (8.2, 2), 10: (10.2, 2.5), 12: (12.2, 3), 16: (16.3, 4)}
# DIN 580 eye bolts: ring outer d1, ring inner d2, height h, thread length l.
DIN_580 = {8: (36, 20, 36, 13), 10: (45, 25, 45, 17), 12: (54, 30, 53, 20.5), 16: (63, 35, 62, 27)}
# ISO 273 clearance holes: fine, medium, coarse series.
ISO_273 = {6: (6.4, 6.6, 7), 8: (8.4, 9, 10), 10: (10.5, 11, 12), 12: (13, 13.5, 14.5), 16: (17, 17.5, 18.5)}
# ISO 2306 tap drills for coarse threads.
TAP_DRILL = {6: 5, 8: 6.8, 10: 8.5, 12: 10.2, 16: 14}

MATERIALS = ["Без указания материала", "Ст3 ГОСТ 380-2005", "Сталь 35 ГОСТ 1050-2013", "12Х18Н10Т ГОСТ 5632-2014"]
COVERINGS = ["Без покрытия", "Ц9.хр", "Хим.Окс.прм"]
VIEWS = ["Спереди", "Сверху", "Слева"]
DETAILS = ["Упрощенный", "Стандартный", "Расширенный"]

def num(x):
    text = ("%.4f" % x).rstrip("0").rstrip(".")
    return text

out = []
def w(line):
    out.append(line)

def attrs(**kw):
    return " ".join("%s=%s" % (k.rstrip("_"), quoteattr(str(v))) for k, v in kw.items())

def with_unit(col):
    """A dimension's column names its unit after a comma, before a free value's range: "[Размеры]Длина, мм",
    "Глубина, мм [1;200]" (every number of these tables is millimetres)."""
    if col["type"] != "real":
        return col
    name, _, rng = col["name"].partition(" [")
    return dict(col, name=name + ", мм" + (" [" + rng if rng else ""))

def table(name, standard, columns, rows, flags=None):
    w("    <table %s>" % attrs(name=name, standard=standard))
    for col in columns:
        w("      <column %s/>" % attrs(**with_unit(col)))
    for row in rows:
        w("      <row>%s</row>" % "|".join(num(v) if isinstance(v, (int, float)) else v for v in row))
    w("    </table>")

def material_tables():
    table("Материалы", "ГОСТ 380-2005, ГОСТ 1050-2013, ГОСТ 5632-2014",
          [dict(id="MAT", name="[Материал]Наименование", type="string", attrtype="0", flags="1")],
          [[m] for m in MATERIALS])
    table("Покрытия", "ГОСТ 9.306-85",
          [dict(id="COV", name="[Покрытие]Вид покрытия", type="string", attrtype="0", flags="1")],
          [[c] for c in COVERINGS])
    table("Отображение", "-",
          [dict(id="VIEW", name="[Отображение]Вид", type="string", attrtype="0", flags="1"),
           dict(id="DETAIL", name="[Отображение]Детализация", type="string", attrtype="0", flags="1")],
          [[v, d] for v in VIEWS for d in DETAILS])

def thread_cols(diam_type="3", pitch_type="5"):
    return [dict(id="D", name="[Резьба]Диаметр резьбы", type="real", attrtype=diam_type),
            dict(id="P", name="[Резьба]Шаг резьбы", type="real", attrtype=pitch_type)]

def cls(index, oid, folder, parttype, name, description, standard, shape, designation, picture, m2d=None, m3d=None,
        material=1, covering=1, placement=None):
    m2d = m2d if m2d is not None else "M2D_" + oid
    m3d = m3d if m3d is not None else "M3D_" + oid
    extra = {}
    if placement:
        extra["placement"] = placement
    w("  <class %s>" % attrs(index=index, oid=oid, folder=folder, parttype=parttype, name=name, description=description,
                             standard=standard, shape=shape, designation=designation, picture=picture, method2d=m2d,
                             method3d=m3d, material=material, covering=covering, **extra))

w('<?xml version="1.0" encoding="UTF-8"?>')
w("<!-- Written by make_catalog.py from the dimension tables of the standards named on each table. -->")
w('<catalog version="1" title="Стандартные изделия">')

# Attribute types by class type (part type): (type, name, value type 0 real / 2 string, key flag).
w("  <attrtypes>")
NAMES = {1: "Длина стержня", 2: "Толщина", 3: "Диаметр резьбы", 4: "Длина резьбы", 5: "Шаг резьбы",
         6: "Длина резьбы ввинчиваемого конца", 7: "Шаг резьбы ввинчиваемого конца", 8: "Диаметр резьбы",
         9: "Шаг резьбы", 10: "Тип резьбы", 11: "Направление резьбы", 12: "Длина резьбы отверстия",
         13: "Глубина", 16: "Диаметр отверстия", 101: "Название изделия", 102: "Обозначение"}
CLASS_TYPES = [(1, "Болт", [101, 102, 1, 3, 4, 5]), (2, "Винт", [101, 102, 1, 3, 4, 5]),
               (3, "Шпилька", [101, 102, 1, 3, 4, 5, 6, 7]), (13, "Шпилька с разным шагом", [101, 102, 1, 3, 4, 5, 6, 7]),
               (14, "Рым-болт", [101, 102, 1, 3, 4, 5]), (4, "Гайка", [101, 102, 2, 8, 9]),
               (5, "Шайба", [101, 102, 2, 8]), (6, "Шайба пружинная", [101, 102, 2, 8]),
               (21, "Шайба увеличенная", [101, 102, 2, 8]), (9, "Отверстие гладкое", [101, 102, 8, 13, 16]),
               (11, "Отверстие гладкое глухое", [101, 102, 8, 13, 16]),
               (10, "Отверстие резьбовое", [101, 102, 8, 9, 10, 11, 12, 13]),
               (12, "Отверстие резьбовое глухое", [101, 102, 8, 9, 10, 11, 12, 13]),
               (15, "Отверстие резьбовое с фаской", [101, 102, 8, 9, 10, 11, 12, 13])]
for ct, ctname, types in CLASS_TYPES:
    for t in types:
        vt = 2 if t in (10, 11, 101, 102) else 0
        key = 0 if t in (101, 102) else 1
        w("    <attr %s/>" % attrs(classtype=ct, classname=ctname, type=t, name=NAMES[t], value=vt, key=key))
# A type the server lists without a class type: the client warns about it and goes on.
w("    <attr %s/>" % attrs(classtype=0, classname="Без типа", type=102, name="Обозначение", value=2, key=0))
w("  </attrtypes>")

# Folders, some listed before their parents as the server's index lists them.
JOINTS = [("A259_9F066DC33FC24FFC", "Болтовое соединение"), ("A259_3A46F059F284433A", "Болтовое соединение с отверстием"),
          ("A259_F4D238A4931D4C02", "Винтовое соединение"), ("A259_6DCF7C3500054692", "Винтовое соединение с отверстием"),
          ("A259_839C6856C6D54DC4", "Шпилечное соединение"), ("A259_3CB139A5195440D1", "Шпилечное соединение с отверстием"),
          ("A259_9A2B707D7A8344E4", "Рым-болтовое соединение"), ("A259_F5B7986EB22E4B73", "Рым-болтовое соединение с отверстием")]
w("  <folders>")
folders = [
    (3, "FLD_BOLTS", "FLD_FASTENERS", "Болты", "Болты с шестигранной головкой"),
    (4, "FLD_SCREWS", "FLD_FASTENERS", "Винты", "Винты с шестигранной головкой"),
    (2, "FLD_FASTENERS", "rxFMPack", "Крепежные изделия", "Болты, винты, гайки, шайбы, шпильки"),
    (1, "rxFMPack", "", "Стандартные изделия", "Корень каталога"),
    (5, "FLD_NUTS", "FLD_FASTENERS", "Гайки", "Гайки шестигранные"),
    (6, "FLD_WASHERS", "FLD_FASTENERS", "Шайбы", "Шайбы плоские и пружинные"),
    (7, "FLD_STUDS", "FLD_FASTENERS", "Шпильки", "Шпильки"),
    (8, "FLD_EYEBOLTS", "FLD_FASTENERS", "Рым-болты", "Рым-болты"),
    (10, "FLD_USER_PARTS", "UserClassificationPack", "Мои изделия", "Папка пользователя"),
    (9, "UserClassificationPack", "rxFMPack", "Пользовательская классификация", "Классификация пользователя"),
    (11, "BASE_DCEF9A662B9D4B6E", "rxFMPack", "Конструктивные элементы", "Отверстия и фаски"),
    (12, "FLD_KTE_HOLES", "BASE_DCEF9A662B9D4B6E", "Отверстия", "Отверстия под крепеж"),
    (13, "FLD_KTE_CHAMFERS", "BASE_DCEF9A662B9D4B6E", "Фаски", "Фаски"),
    (14, "A86A9_90A393C3458B476D", "rxFMPack", "Крепежные соединения", "Наборы крепежа"),
]
for i, (oid, name) in enumerate(JOINTS):
    folders.append((15 + i, oid, "A86A9_90A393C3458B476D", name, name + " (наборы)"))
for index, oid, parent, name, descr in folders:
    w("    <folder %s/>" % attrs(index=index, oid=oid, parent=parent, name=name, description=descr))
w("  </folders>")

# Bolts.
def bolt_class(index, oid, name, standard, S, K, lengths, picture):
    cls(index, oid, "FLD_BOLTS" if "4017" not in standard else "FLD_SCREWS", 1 if "4017" not in standard else 2,
        name, name + ": шестигранная головка", standard, "bolt", "Болт М{D}x{L} " + standard, picture)
    cols = thread_cols() + [dict(id="L", name="[Размеры]Длина", type="real", attrtype="1"),
                            dict(id="b", name="[Размеры]Длина резьбы", type="real", attrtype="4"),
                            dict(id="s", name="[Головка]Размер под ключ", type="real", attrtype="0"),
                            dict(id="k", name="[Головка]Высота головки", type="real", attrtype="0")]
    rows = []
    for d in THREADS:
        for L in lengths[d]:
            rows.append([d, PITCH[d], L, b_bolt(d) if L > b_bolt(d) + 5 else L, S[d], K[d]])
    table("Основные параметры", standard, cols, rows)
    material_tables()
    w("  </class>")

w("  <classes>")
bolt_class(101, "CLS_BOLT_GOST7798", "Болт ГОСТ 7798-70", "ГОСТ 7798-70", GOST_S, GOST_K, LENGTHS_7798, "Pictures/bolt.jpg")
bolt_class(102, "CLS_BOLT_ISO4014", "Болт ISO 4014", "ISO 4014", ISO_S, ISO_K, LENGTHS_4014, "Pictures/bolt.jpg")

# ISO 4017 screw: two tables of one name, as some classes carry.
cls(103, "CLS_SCREW_ISO4017", "FLD_SCREWS", 2, "Винт ISO 4017", "Винт с шестигранной головкой и резьбой до головки",
    "ISO 4017", "bolt", "Винт М{D}x{L} ISO 4017", "Pictures/screw.jpg")
rows = [[d, PITCH[d], L, L, ISO_S[d], ISO_K[d]] for d in THREADS for L in LENGTHS_4017[d]]
table("Основные параметры", "ISO 4017", thread_cols() + [
    dict(id="L", name="[Размеры]Длина", type="real", attrtype="1"),
    dict(id="b", name="[Размеры]Длина резьбы", type="real", attrtype="4"),
    dict(id="s", name="[Головка]Размер под ключ", type="real", attrtype="0"),
    dict(id="k", name="[Головка]Высота головки", type="real", attrtype="0")], rows)
table("Основные параметры", "ISO 898-1", [dict(id="PC", name="[Свойства]Класс прочности", type="string", attrtype="0")],
      [["5.6"], ["8.8"], ["10.9"]])
material_tables()
w("  </class>")

# Nuts.
for index, oid, name, standard, M in [(111, "CLS_NUT_GOST5915", "Гайка ГОСТ 5915-70", "ГОСТ 5915-70", GOST_NUT_M),
                                      (112, "CLS_NUT_ISO4032", "Гайка ISO 4032", "ISO 4032", ISO_NUT_M)]:
    S = GOST_S if "ГОСТ" in standard else ISO_S
    cls(index, oid, "FLD_NUTS", 4, name, name + ": шестигранная, класс точности В", standard, "nut",
        "Гайка М{D} " + standard, "Pictures/nut.jpg")
    table("Основные параметры", standard, thread_cols("8", "9") + [
        dict(id="m", name="[Размеры]Высота", type="real", attrtype="2"),
        dict(id="s", name="[Размеры]Размер под ключ", type="real", attrtype="0")],
        [[d, PITCH[d], M[d], S[d]] for d in THREADS])
    material_tables()
    w("  </class>")

# Washers.
for index, oid, ptype, name, standard, data, shape in [
        (121, "CLS_WASHER_GOST11371", 5, "Шайба ГОСТ 11371-78", "ГОСТ 11371-78", GOST_11371, "washer"),
        (122, "CLS_WASHER_ISO7089", 5, "Шайба ISO 7089", "ISO 7089", ISO_7089, "washer"),
        (123, "CLS_WASHER_ISO7093", 21, "Шайба увеличенная ISO 7093-1", "ISO 7093-1", ISO_7093, "washer")]:
    cls(index, oid, "FLD_WASHERS", ptype, name, name + ": плоская", standard, shape, "Шайба {D} " + standard,
        "Pictures/washer.jpg")
    table("Основные параметры", standard, [
        dict(id="D", name="[Размеры]Номинальный диаметр резьбы", type="real", attrtype="8"),
        dict(id="d1", name="[Размеры]Внутренний диаметр", type="real", attrtype="0"),
        dict(id="d2", name="[Размеры]Наружный диаметр", type="real", attrtype="0"),
        dict(id="h", name="[Размеры]Толщина", type="real", attrtype="2")],
        [[d, data[d][0], data[d][1], data[d][2]] for d in THREADS])
    material_tables()
    w("  </class>")
cls(124, "CLS_WASHER_GOST6402", "FLD_WASHERS", 6, "Шайба пружинная ГОСТ 6402-70", "Шайба пружинная, нормальная",
    "ГОСТ 6402-70", "spring", "Шайба {D} 65Г ГОСТ 6402-70", "Pictures/spring.jpg")
table("Основные параметры", "ГОСТ 6402-70", [
    dict(id="D", name="[Размеры]Номинальный диаметр резьбы", type="real", attrtype="8"),
    dict(id="d1", name="[Размеры]Внутренний диаметр", type="real", attrtype="0"),
    dict(id="h", name="[Размеры]Толщина", type="real", attrtype="2")],
    [[d, GOST_6402[d][0], GOST_6402[d][1]] for d in THREADS])
material_tables()
w("  </class>")

# Studs: GOST 22032-76 (screw-in end 1d) and GOST 22034-76 (1.25d).
for index, oid, ptype, name, standard, factor in [(131, "CLS_STUD_GOST22032", 3, "Шпилька ГОСТ 22032-76", "ГОСТ 22032-76", 1.0),
                                                  (132, "CLS_STUD_GOST22034", 13, "Шпилька ГОСТ 22034-76", "ГОСТ 22034-76", 1.25)]:
    cls(index, oid, "FLD_STUDS", ptype, name, name + ": ввинчиваемый конец %sd" % num(factor), standard, "stud",
        "Шпилька М{D}x{L} " + standard, "Pictures/stud.jpg")
    table("Основные параметры", standard, thread_cols() + [
        dict(id="L", name="[Размеры]Длина", type="real", attrtype="1"),
        dict(id="b", name="[Размеры]Длина гаечного конца", type="real", attrtype="4"),
        dict(id="b1", name="[Размеры]Длина ввинчиваемого конца", type="real", attrtype="6"),
        dict(id="P2", name="[Резьба]Шаг резьбы ввинчиваемого конца", type="real", attrtype="7")],
        [[d, PITCH[d], L, min(b_bolt(d), L - factor * d), factor * d, PITCH[d]] for d in THREADS for L in LENGTHS_STUD[d]])
    material_tables()
    w("  </class>")

# Eye bolts.
cls(141, "CLS_EYEBOLT_DIN580", "FLD_EYEBOLTS", 14, "Рым-болт DIN 580", "Рым-болт с кольцом", "DIN 580", "eyebolt",
    "Рым-болт М{D} DIN 580", "Pictures/eyebolt.jpg")
table("Основные параметры", "DIN 580", thread_cols() + [
    dict(id="L", name="[Размеры]Длина резьбы", type="real", attrtype="1"),
    dict(id="b", name="[Размеры]Длина нарезки", type="real", attrtype="4"),
    dict(id="d1", name="[Кольцо]Наружный диаметр", type="real", attrtype="0"),
    dict(id="d2", name="[Кольцо]Внутренний диаметр", type="real", attrtype="0"),
    dict(id="h", name="[Кольцо]Высота", type="real", attrtype="0")],
    [[d, PITCH[d], DIN_580[d][3], DIN_580[d][3], DIN_580[d][0], DIN_580[d][1], DIN_580[d][2]] for d in [8, 10, 12, 16]])
material_tables()
w("  </class>")

# Holes (design features the host positions): the depth is a free value within its range.
SERIES = ["Точный", "Средний", "Грубый"]
for index, oid, ptype, name, placement in [(151, "CLS_HOLE_ISO273", 9, "Отверстие под крепеж ISO 273", "Face_Hole"),
                                            (152, "CLS_HOLE_ISO273_BLIND", 11, "Отверстие под крепеж глухое ISO 273", "Face_BlindHole")]:
    cls(index, oid, "FLD_KTE_HOLES", ptype, name, "Отверстие под крепежную деталь", "ISO 273", "hole",
        "Отверстие {DH} ISO 273", "Pictures/hole.jpg", material=0, covering=0, placement=placement)
    table("Основные параметры", "ISO 273", [
        dict(id="D", name="[Крепеж]Диаметр резьбы", type="real", attrtype="8"),
        dict(id="SER", name="[Отверстие]Ряд", type="string", attrtype="0"),
        dict(id="DH", name="[Отверстие]Диаметр отверстия", type="real", attrtype="16"),
        dict(id="H", name="Глубина [1;200]", type="real", attrtype="13", free="1;200", default="20")],
        [[d, SERIES[i], ISO_273[d][i], 20] for d in THREADS for i in range(3)])
    w('    <placement name="d" param="diameter" column="DH"/>')
    w('    <placement name="L" param="width" column="H"/>')
    w("  </class>")
for index, oid, ptype, name, placement in [(153, "CLS_THOLE_ISO262", 10, "Отверстие резьбовое", "ThreadInner"),
                                            (154, "CLS_THOLE_ISO262_BLIND", 12, "Отверстие резьбовое глухое", "Thread"),
                                            (155, "CLS_THOLE_ISO262_CHAMFER", 15, "Отверстие резьбовое с фаской", "ThreadInner")]:
    cls(index, oid, "FLD_KTE_HOLES", ptype, name, name + " под метрическую резьбу", "ISO 262, ISO 2306", "thole",
        "Отверстие М{D} ISO 262", "Pictures/thole.jpg", material=0, covering=0, placement=placement)
    table("Основные параметры", "ISO 262, ISO 2306", thread_cols("8", "9") + [
        dict(id="TD", name="[Отверстие]Диаметр сверла", type="real", attrtype="0"),
        dict(id="TT", name="[Резьба]Тип резьбы", type="string", attrtype="10"),
        dict(id="DIR", name="[Резьба]Направление резьбы", type="string", attrtype="11"),
        dict(id="TL", name="[Резьба]Длина резьбы", type="real", attrtype="12"),
        dict(id="H", name="Глубина [1;200]", type="real", attrtype="13", free="1;200", default="25")],
        [[d, PITCH[d], TAP_DRILL[d], "Метрическая", "Правая", 2 * d, 25] for d in THREADS])
    w('    <placement name="d" param="diameter" column="D"/>')
    w('    <placement name="P" param="scrPitch" column="P"/>')
    w('    <placement name="SL" param="scrLength" column="TL"/>')
    w('    <placement name="L" param="width" column="H"/>')
    w("  </class>")
# A chamfer drawn only in drawings: no 3D method.
cls(161, "CLS_CHAMFER", "FLD_KTE_CHAMFERS", 0, "Фаска 45°", "Фаска на кромке", "ГОСТ 10948-64", "chamfer",
    "Фаска {C}x45°", "Pictures/chamfer.jpg", m3d="-", material=0, covering=0, placement="RoundEdge")
table("Основные параметры", "ГОСТ 10948-64", [dict(id="C", name="[Фаска]Катет", type="real", attrtype="0")],
      [[c] for c in [0.5, 1, 1.6, 2, 2.5]])
w('    <placement name="C" param="width" column="C"/>')
w("  </class>")
w("  </classes>")

w("  <extraparams>")
w("    <param %s/>" % attrs(id=1, name="Поставщик", code="SUPPLIER", type=4, list="", sys=0))
w("    <param %s/>" % attrs(id=2, name="Цена", code="PRICE", type=3, list="", sys=0))
w("    <param %s/>" % attrs(id=3, name="Наличие на складе", code="STOCK", type=0, list="", sys=0))
w("    <param %s/>" % attrs(id=4, name="Статус применения", code="USAGE", type=14, list="{Разрешено}{Ограничено}{Запрещено}", sys=1))
w("  </extraparams>")
w("</catalog>")

sys.stdout.write("\n".join(out) + "\n")
