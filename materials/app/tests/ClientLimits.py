#!/usr/bin/python3
# Clients that send what the program must refuse, against the program as the session bus starts it: a call of
# 70 MiB, and one of a million numeric attributes, are refused and the next call of another client is answered; one
# client process's providers beyond the limit are refused whichever of its connections asks, and the memory they
# took goes back once its connections have left the bus; when the last client has gone the program ends.
#
#   ClientLimits.py <results folder> <providers per client> <the bus session's output>
# writes "report.txt" and "status" (0: all as expected) into the results folder. The program, started by the bus,
# writes to the bus session's output; with QT_LOGGING_RULES="materials.automation.info=true" it says there when the
# memory of freed providers has gone back to the system, and why it ends.
import ctypes
import dbus
import dbus.lowlevel
import os
import re
import select
import subprocess
import sys
import time
import traceback

NAME = 'com.zorvan.Materials'
ROOT = '/com/zorvan/Materials'
SERVER = 'com.zorvan.Materials.Server'
PROVIDER = 'com.zorvan.Materials.Provider'
if sys.argv[1] != '--flood':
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


def memory(pid, field):
    """A memory figure of the program in MiB: 'VmRSS' resident now, 'VmHWM' the most it has been resident."""
    with open('/proc/%d/status' % pid) as status:
        for line in status:
            if line.startswith(field + ':'):
                return int(line.split()[1]) / 1024.0
    return 0.0


def resident(pid):
    return memory(pid, 'VmRSS')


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
    # A call of many small elements and hardly any text: a million numeric attributes (some 24 MiB on the wire) is
    # refused before the program builds anything of it: its peak memory does not grow with them. (How long it takes
    # is the machine's: this client alone spends seconds putting the call together.)
    numbers = dbus.Array([dbus.Struct((dbus.Int32(-1), 'n', dbus.Int32(i, variant_level=1)), signature='isv')
                          for i in range(1000000)], signature='(isv)')
    peak = memory(pid, 'VmHWM')
    started = time.monotonic()
    message = dbus.lowlevel.MethodCallMessage(owner, path, PROVIDER, 'ExecuteQuery')
    message.append('taskinfo', numbers, signature='sa(isv)')
    marshalled = time.monotonic() - started
    refused = error_of(lambda: big.send_message_with_reply_and_block(message, 120))
    took = time.monotonic() - started
    grown = memory(pid, 'VmHWM') - peak
    check(refused == 'org.freedesktop.DBus.Error.LimitsExceeded' and grown < 200,
          'a call of a million numeric attributes is refused (%s, %.1f s, %.1f s of them to marshal it here, the '
          'program\'s peak memory %.0f MiB higher)' % (refused, took, marshalled, grown))
    del message, numbers
    big.close()
    check(task_info(connection()) == 0, 'the next call of another client is answered')

    # One client process's providers up to the limit, made over five connections of its own, and one more on a
    # sixth: the limit is the process's, however many connections it opens (a process of its own: flood()).
    before = resident(pid)
    started = time.monotonic()
    flood = subprocess.Popen([sys.executable, os.path.abspath(__file__), '--flood', owner, str(limit)],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    made, refused = flood.stdout.readline().split()
    took = time.monotonic() - started
    peak = resident(pid)
    check(int(made) == limit and refused == 'org.freedesktop.DBus.Error.LimitsExceeded',
          'provider %d of one client process is refused on another connection of it (%s); %s made over 5 '
          'connections in %.1f s, memory %.0f MiB before, %.0f MiB with them'
          % (limit + 1, refused, made, took, before, peak))
    check(task_info(main) == 0, 'another client is served meanwhile')
    # The client's connections leave: its providers go after the grace of the bus layer, and their memory with
    # them; the program says when the memory has gone back and how many providers live then (only the first
    # client's).
    start = os.path.getsize(output)
    flood.stdin.close()
    flood.wait()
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
    # It says why on its output (written before it ended), so that an end of another kind leaves its reason there.
    with open(output, errors='replace') as written:
        said = [line.strip() for line in written if 'the program ends:' in line]
    check(said == ['materials.automation: the program ends: no client is left'],
          'the program said why it ended: %s' % (said or 'nothing'))


def flood(owner, limit):
    """As a client process of its own: `limit` providers over five connections, then one more on a sixth; prints
    how many were made and the error the last one got, and leaves when its standard input closes."""
    many = [connection() for _ in range(5)]
    made = 0
    for n in range(limit):
        many[n % len(many)].call_blocking(owner, ROOT, SERVER, 'CreateProvider', '', [])
        made += 1
    sixth = connection()
    print(made, error_of(lambda: sixth.call_blocking(owner, ROOT, SERVER, 'CreateProvider', '', [])), flush=True)
    sys.stdin.read()


if sys.argv[1] == '--flood':
    flood(sys.argv[2], int(sys.argv[3]))
    sys.exit(0)

try:
    run()
except Exception:
    say('FAILED ' + traceback.format_exc())
    failures.append('exception')
with open(os.path.join(results, 'status'), 'w') as status:
    status.write('0\n' if not failures else '1\n')
