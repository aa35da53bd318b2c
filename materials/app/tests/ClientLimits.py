#!/usr/bin/python3
# Clients that send what the program must refuse, against the program as the session bus starts it: a call of
# 70 MiB is refused and the next call of another client is answered; one client's providers beyond the limit are
# refused, and the memory they took goes back once that client has left the bus; when the last client has gone the
# program ends.
#
#   ClientLimits.py <results folder> <providers per client> <the bus session's output>
# writes "report.txt" and "status" (0: all as expected) into the results folder. The program, started by the bus,
# writes to the bus session's output; with QT_LOGGING_RULES="materials.automation.info=true" it says there when the
# memory of freed providers has gone back to the system.
import ctypes
import dbus
import os
import re
import select
import sys
import time
import traceback

NAME = 'com.zorvan.Materials'
ROOT = '/com/zorvan/Materials'
SERVER = 'com.zorvan.Materials.Server'
PROVIDER = 'com.zorvan.Materials.Provider'
results, limit, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
report = open(os.path.join(results, 'report.txt'), 'w')
failures = []


def say(line):
    report.write(line + '\n')
    report.flush()


def check(condition, what):
    say(('ok     ' if condition else 'FAILED ') + what)
    if not condition:
        failures.append(what)


def connection():
    return dbus.bus.BusConnection(os.environ['DBUS_SESSION_BUS_ADDRESS'])


def resident(pid):
    """The program's resident memory in MiB."""
    with open('/proc/%d/status' % pid) as status:
        for line in status:
            if line.startswith('VmRSS:'):
                return int(line.split()[1]) / 1024.0
    return 0.0


def lines_written(path, start, seconds):
    """The whole lines written to the file at `path` from the offset `start` on, each read when inotify says the file
    has grown; the deadline only bounds a failure."""
    libc = ctypes.CDLL(None, use_errno=True)
    watch = libc.inotify_init1(os.O_CLOEXEC)
    if watch < 0 or libc.inotify_add_watch(watch, os.fsencode(path), 0x2) < 0:  # IN_MODIFY
        raise OSError(ctypes.get_errno(), 'inotify on ' + path)
    deadline = time.monotonic() + seconds
    try:
        with open(path, 'rb') as written:
            written.seek(start)
            pending = b''
            while True:
                pending += written.read()
                *whole, pending = pending.split(b'\n')
                for line in whole:
                    yield line.decode(errors='replace')
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([watch], [], [], left)[0]:
                    return
                os.read(watch, 4096)
    finally:
        os.close(watch)


def error_of(call):
    try:
        call()
        return 'answered'
    except dbus.DBusException as error:
        return error.get_dbus_name()


def run():
    main = connection()
    # The first call starts the program through the bus; everything after goes to the program it started.
    provider = main.call_blocking(NAME, ROOT, SERVER, 'CreateProvider', '', [], timeout=120)
    owner = main.get_name_owner(NAME)
    pid = int(main.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                 'GetConnectionUnixProcessID', 's', [owner]))
    program = os.pidfd_open(pid)

    def task_info(bus):
        code, message, objects, answer, request = bus.call_blocking(
            owner, provider, PROVIDER, 'ExecuteQuery', 'sa(isv)', ['taskinfo', dbus.Array([], signature='(isv)')])
        return int(code)

    check(task_info(main) == 0, 'taskinfo answers')

    # A call of 70 MiB (a request name: a D-Bus array holds at most 64 MiB).
    big = connection()
    path = big.call_blocking(owner, ROOT, SERVER, 'CreateProvider', '', [])
    started = time.monotonic()
    refused = error_of(lambda: big.call_blocking(owner, path, PROVIDER, 'ExecuteQuery', 'sa(isv)',
                                                 ['x' * (70 << 20), dbus.Array([], signature='(isv)')], timeout=120))
    check(refused == 'org.freedesktop.DBus.Error.LimitsExceeded',
          'a call of 70 MiB is refused (%s, %.1f s)' % (refused, time.monotonic() - started))
    big.close()
    check(task_info(connection()) == 0, 'the next call of another client is answered')

    # One client's providers up to the limit, and one more.
    before = resident(pid)
    many = connection()
    started = time.monotonic()
    made = 0
    for _ in range(limit):
        many.call_blocking(owner, ROOT, SERVER, 'CreateProvider', '', [])
        made += 1
    took = time.monotonic() - started
    peak = resident(pid)
    refused = error_of(lambda: many.call_blocking(owner, ROOT, SERVER, 'CreateProvider', '', []))
    check(refused == 'org.freedesktop.DBus.Error.LimitsExceeded',
          'provider %d of one client is refused (%s); %d made in %.1f s, memory %.0f MiB before, %.0f MiB with them'
          % (limit + 1, refused, made, took, before, peak))
    check(task_info(main) == 0, 'another client is served meanwhile')
    # The client leaves: its providers go after the grace of the bus layer, and their memory with them; the program
    # says when the memory has gone back and how many providers live then (only the first client's).
    start = os.path.getsize(output)
    many.close()
    left = time.monotonic()
    freed = re.compile(r'providers freed: \d+, memory given back to the system, providers live: (\d+)')
    back = any(m and int(m.group(1)) == 1 for m in map(freed.search, lines_written(output, start, 120)))
    after = resident(pid)
    check(back and after <= before + 16,
          'memory %.0f MiB %.1f s after the client left (%.0f MiB before its providers)%s'
          % (after, time.monotonic() - left, before, '' if back else '; the program never said it gave it back'))

    main.call_blocking(owner, provider, PROVIDER, 'Release', '', [])
    main.close()
    ended = bool(select.select([program], [], [], 120)[0])
    check(ended, 'the program ended after its last client went')


try:
    run()
except Exception:
    say('FAILED ' + traceback.format_exc())
    failures.append('exception')
with open(os.path.join(results, 'status'), 'w') as status:
    status.write('0\n' if not failures else '1\n')
