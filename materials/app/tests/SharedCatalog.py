#!/usr/bin/python3
# Clients of the program on a catalog shared with another program, or one that fails under it, as the session bus
# starts the program: each "user" is a session bus of its own (a dbus-daemon with its own folders), whose bus starts
# the program on the catalog named. The scenario's steps are written as they went into the results folder
# ("steps.json": each step's request, code and message) and "status" (0: the scenario ran to its end; the caller
# judges the answers and the catalog).
#
#   SharedCatalog.py <scenario> <results folder> <program> <catalog connection> <user folder>... [-- <commands>]
#
# Scenarios:
#   delete-change  two users A and B: A makes a group and a material M; B reads M and loads every material; A
#                  deletes M and makes M2; B changes M's code, reads M and reads M2.
#   full           one user on a catalog whose file system the caller fills: the client makes M with code C-1 and
#                  says "fill" on its output, waiting for a line on its input; then changes M's code, deletes M,
#                  reads M; says "free" and waits again; then makes M3 and reads M.
#   locked         one user on a SQLite catalog that another writer holds: the client makes M with code C-1; then,
#                  while an exclusive transaction of its own holds the file, changes M's code (and, while that
#                  waits, makes a second provider and asks its number: the step says whether the change had been
#                  answered first) and deletes M; once the file is free it reads M.
#   group-gone     two users A and B: A makes a group G; B reads G; A deletes G; B makes a material in G and reads
#                  G; A makes a group H; B reads H and makes a material M in H; A deletes H, reads H and deletes H
#                  again.
#   group-grown    two users A and B: A makes a group G and a material X in it; B reads G and its name (not its parts); A
#                  makes a material Y in G; B deletes G; A reads Y; B reads G, counts its parts and deletes G again.
#   overwrite      two users A and B: A makes a property definition, a material M and M's value of it, 7820; B reads
#                  M's values as XML; A sets the value to 7830; B, not having read M again, sets it to 7840; B reads
#                  M's values as XML and sets the value to 7840 again.
#   requests       one user, the other program of a test that is the first: asks the requests of the JSON list in the
#                  environment variable SHARED_CATALOG_REQUESTS ([[request, {attribute: value}], ...]; a number is
#                  sent as a bus double).
#   keys           one user on a SQLite catalog: the client makes a group and a material M; asks GetObject for M's
#                  database id ("P<id>") as a document and as a material, and for the identity numbers "M1" ... "M150"
#                  as materials (keys the program gives its objects in memory), noting the name each answer carries;
#                  asks "properties" of M's database id as a document.
#   lost           one user on a catalog whose server the caller stops: the client makes M; twice it says "stop"
#                  and waits for a line, asks once (M's code changed, then a new material), sees the program end,
#                  says "start" and waits, and makes a new provider (a fresh program the bus starts); then it
#                  changes M's code and reads M.
import dbus
import dbus.lowlevel
import json
from contextlib import contextmanager
import os
import subprocess
import sys
import time
import traceback

NAME = 'com.zorvan.Materials'
ROOT = '/com/zorvan/Materials'
SERVER = 'com.zorvan.Materials.Server'
PROVIDER = 'com.zorvan.Materials.Provider'

scenario, results, program, catalog = sys.argv[1:5]
users = sys.argv[5:]
steps = []


def attributes(**values):
    """Texts as texts; a value of a bus type (dbus.Double) as it is."""
    return dbus.Array([dbus.Struct((dbus.Int32(-1), name, dbus.String(value, variant_level=1) if isinstance(value, str)
                                    else value.__class__(value, variant_level=1)), signature='isv')
                       for name, value in values.items()], signature='(isv)')


class User:
    """A session bus of its own whose activation file starts the program on the catalog."""

    def __init__(self, folder, label):
        self.label = label
        environment = dict(os.environ)
        for name, sub in (('HOME', 'home'), ('XDG_DATA_HOME', 'data'), ('XDG_CONFIG_HOME', 'config'),
                          ('XDG_CACHE_HOME', 'cache'), ('XDG_RUNTIME_DIR', 'run')):
            path = os.path.join(folder, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            environment[name] = path
        environment.pop('DBUS_SESSION_BUS_ADDRESS', None)
        environment['QT_QPA_PLATFORM'] = 'offscreen'
        services = os.path.join(folder, 'data', 'dbus-1', 'services')
        os.makedirs(services, exist_ok=True)
        with open(os.path.join(services, NAME + '.service'), 'w') as service:
            service.write("[D-BUS Service]\nName=%s\nExec=%s --automation --database '%s'\n" % (NAME, program, catalog))
        self.daemon = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--print-address=1'],
                                       stdout=subprocess.PIPE, env=environment, text=True)
        self.address = self.daemon.stdout.readline().strip()
        self.bus = dbus.bus.BusConnection(self.address)
        self.trace = os.path.join(folder, 'data', 'Zorvan', 'materials', 'Tracer', 'Log.txt')
        self.provider = None

    def new_provider(self):
        self.provider = self.bus.call_blocking(NAME, ROOT, SERVER, 'CreateProvider', '', [], timeout=120)
        return self.provider

    def program(self):
        owner = self.bus.get_name_owner(NAME)
        return int(self.bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                          'GetConnectionUnixProcessID', 's', [owner]))

    def ask(self, request, **values):
        """The request's answer as a step: its code and message, or the bus error the call got."""
        return self.answer(self.ask_later(request, **values))

    def ask_later(self, request, **values):
        """Sends the request without waiting for its answer; answer() waits for it."""
        call = dbus.lowlevel.MethodCallMessage(NAME, self.provider, PROVIDER, 'ExecuteQuery')
        call.append(request, attributes(**values), signature='sa(isv)')
        replies = []
        pending = self.bus.send_message_with_reply(call, replies.append, 120, require_main_loop=False)
        return request, pending, replies

    def answer(self, asked):
        request, pending, replies = asked
        pending.block()
        reply = replies[0]
        step = {'user': self.label, 'request': request}
        if isinstance(reply, dbus.lowlevel.ErrorMessage):
            step.update(code=None, error=reply.get_error_name(), message=str((reply.get_args_list() or [''])[0]))
        else:
            code, message, objects, answer, _ = reply.get_args_list()
            step.update(code=int(code), message=str(message), objects=[str(o[2]) for o in objects],
                        attributes=dict((str(a[1]), str(a[2])) for a in answer))
            for o in objects:
                step.setdefault('object_attributes', dict((str(a[1]), str(a[2])) for a in o[4]))
        steps.append(step)
        return step

    def create(self, xml):
        step = self.ask('createobjectbyxml', xml=xml)
        return step['objects'][0] if step.get('code') == 0 and step.get('objects') else None

    def close(self):
        try:
            if self.provider:
                self.bus.call_blocking(NAME, self.provider, PROVIDER, 'Release', '', [], timeout=30)
        except dbus.DBusException:
            pass
        self.bus.close()
        self.daemon.terminate()
        self.daemon.wait()


def material(name, group, code=None):
    return ('<newobject><classname>Material</classname><name>%s</name>%s<partof><objectid>%s</objectid></partof>'
            '</newobject>' % (name, '<code>%s</code>' % code if code else '', group))


def group_xml(name):
    return '<newobject><classname>MaterialGroup</classname><name>%s</name></newobject>' % name


@contextmanager
def clients(*labels):
    """The users of the first folders given, named by the labels, each with a provider; closed whatever happens."""
    made = []
    try:
        for folder, label in zip(users, labels):
            made.append(User(folder, label))
            made[-1].new_provider()
        yield made if len(made) > 1 else made[0]
    finally:
        for user in made:
            user.close()


def wait_for_caller(word):
    """Says `word` on the output and waits for the caller's line on the input."""
    print(word, flush=True)
    sys.stdin.readline()


def delete_change():
    with clients('A', 'B') as (a, b):
        group = a.create(group_xml('Общая группа'))
        m = a.create(material('Сталь общая', group))
        b.ask('properties', ClassID='Material', ObjectID=m, Action='get')
        b.ask('evaluateexpression', Expression='Material.allInstances->size')
        a.ask('objectdelete', ClassID='Material', ObjectID=m)
        m2 = a.create(material('Сталь новая', group))
        b.ask('setcodematerialorsortamentex', ClassID='Material', ObjectID=m, Code='K-1')
        b.ask('properties', ClassID='Material', ObjectID=m, Action='get')
        b.ask('properties', ClassID='Material', ObjectID=m2, Action='get')
        return {'M': m, 'M2': m2}


def full():
    with clients('A') as a:
        group = a.create(group_xml('Группа на полном диске'))
        m = a.create(material('Сталь на полном диске', group, 'C-1'))
        wait_for_caller('fill')
        a.ask('setcodematerialorsortamentex', ClassID='Material', ObjectID=m, Code='C-2')
        a.ask('objectdelete', ClassID='Material', ObjectID=m)
        a.ask('properties', ClassID='Material', ObjectID=m, Action='get')
        wait_for_caller('free')
        m3 = a.create(material('Сталь после', group))
        a.ask('properties', ClassID='Material', ObjectID=m, Action='get')
        return {'M': m, 'M3': m3}


def locked():
    import sqlite3
    with clients('A') as a:
        group = a.create(group_xml('Группа занятого файла'))
        m = a.create(material('Сталь занятого файла', group, 'C-1'))
        holder = sqlite3.connect(catalog.split('Data Source=', 1)[1], isolation_level=None)
        holder.execute('BEGIN EXCLUSIVE')
        # While the change waits for the file, a new provider and its number are answered: asked on the same
        # connection after the change, they reach the program after it.
        change = a.ask_later('setcodematerialorsortamentex', ClassID='Material', ObjectID=m, Code='C-2')
        second = a.bus.call_blocking(NAME, ROOT, SERVER, 'CreateProvider', '', [], timeout=120)
        a.bus.call_blocking(NAME, second, PROVIDER, 'ClientID', '', [], timeout=120)
        steps.append({'user': 'A', 'request': 'CreateProvider, ClientID', 'code': 0,
                      'after_the_change': change[1].get_completed()})
        a.answer(change)
        a.ask('objectdelete', ClassID='Material', ObjectID=m)
        holder.execute('ROLLBACK')
        holder.close()
        a.ask('properties', ClassID='Material', ObjectID=m, Action='get')
        return {'M': m}


def lost():
    import select
    with clients('A') as a:
        group = a.create(group_xml('Группа на сервере'))
        m = a.create(material('Сталь на сервере', group))
        programs = [a.program()]
        for request, values in (('setcodematerialorsortamentex', dict(ClassID='Material', ObjectID=m, Code='L-1')),
                                ('createobjectbyxml', dict(xml=material('Сталь без сервера', group)))):
            wait_for_caller('stop')
            a.ask(request, **values)
            # The program ends once it has answered, so that the bus starts a fresh one for the next call.
            ended = os.pidfd_open(programs[-1])
            gone = bool(select.select([ended], [], [], 60)[0])
            steps.append({'user': 'A', 'request': 'the program ended', 'code': 0 if gone else 1})
            wait_for_caller('start')
            a.new_provider()
            programs.append(a.program())
        a.ask('setcodematerialorsortamentex', ClassID='Material', ObjectID=m, Code='L-2')
        a.ask('properties', ClassID='Material', ObjectID=m, Action='get')
        with open(a.trace, encoding='utf-8', errors='replace') as trace:
            traced = trace.read()
        return {'M': m, 'programs': programs, 'trace': traced}


def group_gone():
    with clients('A', 'B') as (a, b):
        g = a.create(group_xml('Удаляемая группа'))
        b.ask('properties', ClassID='MaterialGroup', ObjectID=g, Action='get')
        a.ask('objectdelete', ClassID='MaterialGroup', ObjectID=g)
        b.ask('createobjectbyxml', xml=material('Сталь в удалённой группе', g))
        b.ask('properties', ClassID='MaterialGroup', ObjectID=g, Action='get')
        h = a.create(group_xml('Пополняемая группа'))
        b.ask('properties', ClassID='MaterialGroup', ObjectID=h, Action='get')
        m = b.create(material('Сталь другой программы', h))
        a.ask('objectdelete', ClassID='MaterialGroup', ObjectID=h)
        a.ask('properties', ClassID='MaterialGroup', ObjectID=h, Action='get')
        a.ask('objectdelete', ClassID='MaterialGroup', ObjectID=h)
        return {'G': g, 'H': h, 'M': m}


def group_grown():
    with clients('A', 'B') as (a, b):
        g = a.create(group_xml('Растущая группа'))
        x = a.create(material('Сталь X', g))
        b.ask('properties', ClassID='MaterialGroup', ObjectID=g, Action='get')
        b.ask('evaluateexpression', ClassID='MaterialGroup', ObjectID=g, Expression='self.name')
        y = a.create(material('Сталь Y', g))
        b.ask('objectdelete', ClassID='MaterialGroup', ObjectID=g)
        a.ask('properties', ClassID='Material', ObjectID=y, Action='get')
        b.ask('properties', ClassID='MaterialGroup', ObjectID=g, Action='get')
        b.ask('evaluateexpression', ClassID='MaterialGroup', ObjectID=g, Expression='self.parts->size')
        b.ask('objectdelete', ClassID='MaterialGroup', ObjectID=g)
        return {'G': g, 'X': x, 'Y': y}


def overwrite():
    with clients('A', 'B') as (a, b):
        defs = a.create('<newobject><classname>PropDefGroup</classname><name>Свойства</name>'
                        '<propdefdomain>0</propdefdomain></newobject>')
        density = a.create('<newobject><classname>PropDef</classname><name>Плотность</name><code>DENS</code>'
                           '<proptype>0</proptype><partof><objectid>%s</objectid></partof></newobject>' % defs)
        g = a.create(group_xml('Стали'))
        m = a.create(material('40Х', g))

        def value(user, number):
            return user.ask('setproperty', ClassID='Material', ObjectID=m, PropID=density, ValueType='1',
                            Value=dbus.Double(number))  # a number as a client sends one

        value(a, 7820)
        b.ask('propertiesasxml', ClassID='Material', ObjectID=m, Action='get')
        value(a, 7830)
        value(b, 7840)
        b.ask('propertiesasxml', ClassID='Material', ObjectID=m, Action='get')
        value(b, 7840)
        return {'M': m, 'PropDef': density}


def requests():
    with clients('A') as a:
        for request, values in json.loads(os.environ['SHARED_CATALOG_REQUESTS']):
            a.ask(request, **dict((name, dbus.Double(value) if isinstance(value, (int, float)) else value)
                                  for name, value in values.items()))
        return {}


def number_keys():
    import sqlite3
    with clients('A') as a:
        group = a.create(group_xml('Группа ключей'))
        m = a.create(material('Сталь ключей', group))
        with sqlite3.connect(catalog.split('Data Source=', 1)[1]) as db:
            number = db.execute('SELECT BOLD_ID FROM MATERIAL WHERE OBJECTID = ?', (m,)).fetchone()[0]

        def get_object(cls, key):
            found, objects = a.bus.call_blocking(NAME, a.provider, PROVIDER, 'GetObject', 'ssi', [cls, key, 0],
                                                 timeout=120)
            # The answer is an object of the class and key asked for, filled with what the key found: its "Name".
            answered = dict((str(a[1]), str(a[2])) for a in objects[0][4]) if objects else {}
            step = {'user': 'A', 'request': 'GetObject', 'class': cls, 'key': key, 'code': 0, 'found': bool(found),
                    'name': answered.get('Name', '')}
            steps.append(step)
            return step

        get_object('GOST', 'P%d' % number)
        get_object('Material', 'P%d' % number)
        for n in range(1, 151):
            get_object('Material', 'M%d' % n)
        a.ask('properties', ClassID='GOST', ObjectID='P%d' % number, Action='get')
        return {'M': m, 'P': 'P%d' % number}


status = 1
try:
    keys = {'delete-change': delete_change, 'full': full, 'locked': locked, 'lost': lost, 'group-gone': group_gone,
            'group-grown': group_grown, 'overwrite': overwrite, 'requests': requests,
            'keys': number_keys}[scenario]()
    with open(os.path.join(results, 'steps.json'), 'w') as out:
        json.dump({'keys': keys, 'steps': steps}, out, ensure_ascii=False, indent=1)
    status = 0
except Exception:
    with open(os.path.join(results, 'steps.json'), 'w') as out:
        json.dump({'error': traceback.format_exc(), 'steps': steps}, out, ensure_ascii=False, indent=1)
with open(os.path.join(results, 'status'), 'w') as out:
    out.write('%d\n' % status)
