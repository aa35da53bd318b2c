#!/usr/bin/python3
# Eight programs write into the catalog through the program at once, as the session bus starts it: each makes its
# own provider and, for the given seconds, creates materials in a group of its own, changes the code of one it made
# and deletes another. Every write the program confirmed (error code 0) is recorded; busy answers (1007) are counted
# and tried again, never counted as done. When the clients are through, the last provider goes and the program must
# end by itself.
#
#   WritingClients.py <results folder> <seconds>
# writes "client-<n>.json" (what client n was told was done), "report.txt" and "status" (0: every client ran to its
# end, no call failed, the program ended) into the results folder. The caller compares the catalog with the clients'
# files.
import dbus
import json
import os
import random
import select
import subprocess
import sys
import time
import traceback

NAME = 'com.zorvan.Materials'
ROOT = '/com/zorvan/Materials'
SERVER = 'com.zorvan.Materials.Server'
PROVIDER = 'com.zorvan.Materials.Provider'
CLIENTS = 8
BUSY = 1007


def connection():
    return dbus.bus.BusConnection(os.environ['DBUS_SESSION_BUS_ADDRESS'])


def attributes(**values):
    return dbus.Array([dbus.Struct((dbus.Int32(-1), name, dbus.String(value, variant_level=1)), signature='isv')
                       for name, value in values.items()], signature='(isv)')


def run_client(index, owner, seconds, results):
    bus = connection()
    path = bus.call_blocking(owner, ROOT, SERVER, 'CreateProvider', '', [])

    def ask(name, **values):
        code, message, objects, answer, request = bus.call_blocking(
            owner, path, PROVIDER, 'ExecuteQuery', 'sa(isv)', [name, attributes(**values)], timeout=120)
        return int(code), str(message), objects

    done = {'created': {}, 'codes': {}, 'deleted': [], 'busy': 0, 'refused': [], 'calls': 0}
    deadline = time.monotonic() + seconds
    rng = random.Random(index)
    group = None
    live = []
    n = 0
    while time.monotonic() < deadline:
        n += 1
        if group is None:
            code, message, objects = ask('createobjectbyxml', xml='<newobject><classname>MaterialGroup</classname>'
                                         '<name>Клиент %d</name></newobject>' % index)
            done['calls'] += 1
            if code == 0:
                group = str(objects[0][2])
            elif code == BUSY:
                done['busy'] += 1
            else:
                done['refused'].append('group %d %s' % (code, message))
            continue
        name = 'Материал %d-%d' % (index, n)
        code, message, objects = ask('createobjectbyxml', xml='<newobject><classname>Material</classname><name>%s</name>'
                                     '<partof><objectid>%s</objectid></partof></newobject>' % (name, group))
        done['calls'] += 1
        if code == 0:
            key = str(objects[0][2])
            done['created'][key] = name
            live.append(key)
        elif code == BUSY:
            done['busy'] += 1
        else:
            done['refused'].append('create %d %s' % (code, message))
        if n % 2 == 0 and live:
            key = rng.choice(live)
            value = 'K%d-%d' % (index, n)
            code, message, objects = ask('setcodematerialorsortamentex', ClassID='Material', ObjectID=key, Code=value)
            done['calls'] += 1
            if code == 0:
                done['codes'][key] = value
            elif code == BUSY:
                done['busy'] += 1
            else:
                done['refused'].append('code %d %s' % (code, message))
        if n % 3 == 0 and live:
            key = live.pop(rng.randrange(len(live)))
            code, message, objects = ask('objectdelete', ClassID='Material', ObjectID=key)
            done['calls'] += 1
            if code == 0:
                done['deleted'].append(key)
            else:
                live.append(key)
                if code == BUSY:
                    done['busy'] += 1
                else:
                    done['refused'].append('delete %d %s' % (code, message))
    bus.call_blocking(owner, path, PROVIDER, 'Release', '', [])
    with open(os.path.join(results, 'client-%d.json' % index), 'w') as file:
        json.dump(done, file, ensure_ascii=False)


def run(results, seconds, report):
    main = connection()
    # The first call starts the program through the bus; everything after goes to the program it started.
    provider = main.call_blocking(NAME, ROOT, SERVER, 'CreateProvider', '', [], timeout=120)
    owner = main.get_name_owner(NAME)
    pid = int(main.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                 'GetConnectionUnixProcessID', 's', [owner]))
    program = os.pidfd_open(pid)
    started = time.monotonic()
    clients = [subprocess.Popen([sys.executable, __file__, results, str(seconds), '--client', str(index), owner])
               for index in range(CLIENTS)]
    codes = [client.wait() for client in clients]
    report.write('clients ended with %s after %.1f s\n' % (codes, time.monotonic() - started))
    totals = {'created': 0, 'codes': 0, 'deleted': 0, 'busy': 0, 'refused': 0, 'calls': 0}
    for index in range(CLIENTS):
        try:
            with open(os.path.join(results, 'client-%d.json' % index)) as file:
                done = json.load(file)
        except OSError:
            continue
        for key in totals:
            totals[key] += len(done[key]) if isinstance(done[key], (list, dict)) else done[key]
        for refused in done['refused'][:5]:
            report.write('client %d refused: %s\n' % (index, refused))
    report.write('confirmed: %(created)d created, %(codes)d codes set, %(deleted)d deleted; %(busy)d busy answers, '
                 '%(refused)d refused; %(calls)d requests\n' % totals)
    main.call_blocking(owner, provider, PROVIDER, 'Release', '', [])
    main.close()
    ended = bool(select.select([program], [], [], 120)[0])
    report.write('the program ended after its last client went: %s\n' % ended)
    return all(code == 0 for code in codes) and totals['refused'] == 0 and ended


if __name__ == '__main__':
    results, seconds = sys.argv[1], float(sys.argv[2])
    if len(sys.argv) > 3 and sys.argv[3] == '--client':
        try:
            run_client(int(sys.argv[4]), sys.argv[5], seconds, results)
        except Exception:
            traceback.print_exc()
            sys.exit(1)
        sys.exit(0)
    with open(os.path.join(results, 'report.txt'), 'w') as report:
        try:
            ok = run(results, seconds, report)
        except Exception:
            report.write(traceback.format_exc())
            ok = False
    with open(os.path.join(results, 'status'), 'w') as status:
        status.write('0\n' if ok else '1\n')
