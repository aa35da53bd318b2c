#!/usr/bin/python3
# A host's plug-ins against the catalog program, as the session bus starts it, on an X screen with a window manager:
# every request that opens a window for its client is answered when the user closes that window (Escape for the
# main window's selection), and the program serves the next request; a client that releases its provider, or leaves
# the bus, while the provider's window is open gets its window closed and an error, and the program serves the other
# client; when the last client has gone, the program ends.
#
#   ClientWindows.py <results folder>
# Runs under the window manager (openbox --startup), which it ends; writes "report.txt" and "status" (0: all as
# expected) into the results folder.
import ctypes
import dbus
import os
import select
import subprocess
import sys
import threading
import traceback

NAME = 'com.zorvan.Materials'
ROOT = '/com/zorvan/Materials'
PROVIDER = 'com.zorvan.Materials.Provider'
results = sys.argv[1]
report = open(os.path.join(results, 'report.txt'), 'w')
failures = []


def say(line):
    report.write(line + '\n')
    report.flush()


def check(condition, what):
    """Reports a step; the first one that failed ends the run (what follows depends on it)."""
    say(('ok     ' if condition else 'FAILED ') + what)
    if not condition:
        failures.append(what)
        raise RuntimeError('stopped after: ' + what)


def connection():
    return dbus.bus.BusConnection(os.environ['DBUS_SESSION_BUS_ADDRESS'])


def attributes(**values):
    items = []
    for name, value in values.items():
        value = dbus.Int32(value, variant_level=1) if isinstance(value, int) else dbus.String(value, variant_level=1)
        items.append(dbus.Struct((dbus.Int32(-1), name, value), signature='isv'))
    return dbus.Array(items, signature='(isv)')


# ---- the program's windows on the X screen ----

x11 = ctypes.cdll.LoadLibrary('libX11.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
# A window that is gone before it is watched is no fault here.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)
x11.XSetErrorHandler(ERROR_HANDLER)
display = x11.XOpenDisplay(None)
STRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_NOTIFY_MASK, PROPERTY_CHANGE_MASK = 1 << 17, 1 << 19, 1 << 22
# The window manager's frames coming, going and mapped under the root, and its active window (a root property):
# every wait below looks again after each of these notices, never after a time.
x11.XSelectInput(display, x11.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK | PROPERTY_CHANGE_MASK)
x11.XSync(display, 0)


def next_notice(seconds=60):
    """Blocks until the X server reports a change on the screen; fails after `seconds` without one."""
    if not x11.XPending(display):
        if not select.select([x11.XConnectionNumber(display)], [], [], seconds)[0]:
            raise RuntimeError('the screen did not change within %d s' % seconds)
    event = (ctypes.c_long * 24)()
    x11.XNextEvent(display, event)


def visible_windows():
    run = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(pid)], capture_output=True, text=True)
    return run.stdout.split()


def wait_unmapped(window):
    """Returns once the window is no longer on the screen (unmapped or destroyed)."""
    x11.XSelectInput(display, int(window), STRUCTURE_NOTIFY_MASK)
    x11.XSync(display, 0)
    while window in visible_windows():
        next_notice()


def new_window(before):
    """The program's window that came on the screen after `before` (a list of windows then on it)."""
    for window in before:
        wait_unmapped(window)
    while True:
        # A window that goes while xdotool walks the tree ends its search with nothing found: it searches again
        # at the next notice.
        found = visible_windows()
        if found:
            return found[-1]
        next_notice()


def activate(window):
    """As the user does it: the window brought to the front, then waited for as the active one."""
    subprocess.run(['xdotool', 'windowactivate', window], check=True)
    while subprocess.run(['xdotool', 'getactivewindow'], capture_output=True, text=True).stdout.strip() != window:
        next_notice()


def close_window(window):
    """As the user does it: the window manager's close (Alt+F4)."""
    activate(window)
    subprocess.run(['xdotool', 'key', '--clearmodifiers', 'alt+F4'], check=True)


def press_escape(window):
    activate(window)
    subprocess.run(['xdotool', 'key', '--clearmodifiers', 'Escape'], check=True)


# ---- calls answered while this script acts on the screen ----

class Pending(threading.Thread):
    """A call on a connection of its own, answered while the script goes on."""

    def __init__(self, path, method, signature, args):
        super().__init__(daemon=True)
        self.call = (owner, path, PROVIDER, method, signature, args)
        self.answer, self.error = None, None
        self.start()

    def run(self):
        bus = connection()
        try:
            self.answer = bus.call_blocking(*self.call, timeout=300)
        except dbus.DBusException as error:
            self.error = error.get_dbus_name()
        bus.close()

    def result(self):
        self.join(300)
        return 'no answer' if self.is_alive() else (self.error or self.answer)


def execute(bus, path, name, **values):
    return bus.call_blocking(owner, path, PROVIDER, 'ExecuteQuery', 'sa(isv)', [name, attributes(**values)],
                             timeout=120)


def task_info_answers(bus, path):
    try:
        code, message, objects, answer, request = execute(bus, path, 'taskinfo')
        return int(code) == 0 and any(str(a[1]) == 'TaskVersion' for a in answer)
    except dbus.DBusException as error:
        say('       taskinfo: ' + error.get_dbus_name())
        return False


def closing_answers(bus, path, what, method, signature, args, close=close_window):
    before = visible_windows()
    pending = Pending(path, method, signature, args)
    close(new_window(before))
    answer = pending.result()
    check(not isinstance(answer, str), '%s answered when its window closed (%s)' % (what, answer if isinstance(
        answer, str) else ', '.join(str(value) for value in answer[:2])))
    check(task_info_answers(bus, path), 'taskinfo answers after %s' % what)


def run():
    global owner, pid
    main = connection()
    # The first call starts the program through the bus; everything after goes to the program it started.
    provider = main.call_blocking(NAME, ROOT, 'com.zorvan.Materials.Server', 'CreateProvider', '', [], timeout=120)
    owner = main.get_name_owner(NAME)
    pid = int(main.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                 'GetConnectionUnixProcessID', 's', [owner]))
    code, message, objects, answer, request = execute(
        main, provider, 'createobjectbyxml',
        xml='<newobject><classname>MaterialGroup</classname><name>Стали</name></newobject>')
    check(int(code) == 0 and len(objects) == 1, 'createobjectbyxml made a group (%s %s)' % (code, message))
    group = str(objects[0][2]) if objects else ''

    requests = [
        ('selectgroup', dict(ClassID='MaterialGroup', Client=0)),
        ('selectproperty', dict(Client=0)),
        ('measurementunitselect', dict(Client=0)),
        ('selectadmcategory', dict()),
        ('codificationdialog', dict(Client=0)),
        ('selectcontext', dict(Client=0)),
        ('objectdialog', dict(ClassID='MaterialGroup', ObjectID=group, Client=0)),
        ('selected', dict(Client=0)),
    ]
    for name, values in requests:
        closing_answers(main, provider, '"%s"' % name, 'ExecuteQuery', 'sa(isv)', [name, attributes(**values)])
    closing_answers(main, provider, 'Select', 'Select', 'bsx', [True, '', 0])
    closing_answers(main, provider, 'Select ended by Escape', 'Select', 'bsx', [True, '', 0], close=press_escape)

    # A client releases its provider while the provider's window is open: the window closes, its call fails.
    a = connection()
    released = a.call_blocking(owner, ROOT, 'com.zorvan.Materials.Server', 'CreateProvider', '', [])
    before = visible_windows()
    pending = Pending(released, 'ExecuteQuery', 'sa(isv)',
                      ['selectgroup', attributes(ClassID='MaterialGroup', Client=0)])
    window = new_window(before)
    a.call_blocking(owner, released, PROVIDER, 'Release', '', [])
    answer = pending.result()
    check(answer == 'com.zorvan.Materials.Error.Cancelled', 'a released provider\'s open call fails (%s)' % answer)
    wait_unmapped(window)
    check(task_info_answers(main, provider), 'the other client is served after the release')
    a.close()

    # A client leaves the bus while its provider's window is open: the window closes once the provider went.
    client = subprocess.Popen([sys.executable, '-c', '''
import dbus, os, sys
bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
path = bus.call_blocking(sys.argv[1], "/com/zorvan/Materials", "com.zorvan.Materials.Server", "CreateProvider", "", [])
print(path, flush=True)
item = dbus.Struct((dbus.Int32(-1), "ClassID", dbus.String("MaterialGroup", variant_level=1)), signature="isv")
client = dbus.Struct((dbus.Int32(-1), "Client", dbus.Int32(0, variant_level=1)), signature="isv")
bus.call_blocking(sys.argv[1], path, "com.zorvan.Materials.Provider", "ExecuteQuery", "sa(isv)",
                  ["selectgroup", dbus.Array([item, client], signature="(isv)")], timeout=600)
''', owner], stdout=subprocess.PIPE, text=True)
    before = visible_windows()
    client.stdout.readline()
    window = new_window(before)
    client.kill()
    client.wait()
    wait_unmapped(window)
    check(task_info_answers(main, provider), 'the other client is served after a client left during its window')

    # The last client goes: the program ends by itself.
    process = os.pidfd_open(pid)
    main.call_blocking(owner, provider, PROVIDER, 'Release', '', [])
    main.close()
    ended = select.select([process], [], [], 120)[0]
    check(bool(ended), 'the program ended after its last client went')


try:
    owner, pid = None, 0
    run()
except Exception:
    if not failures:
        say('FAILED ' + traceback.format_exc())
        failures.append('exception')
with open(os.path.join(results, 'status'), 'w') as status:
    status.write('0\n' if not failures else '1\n')
subprocess.run(['openbox', '--exit'])
