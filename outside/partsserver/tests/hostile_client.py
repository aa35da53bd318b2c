#!/usr/bin/python3
"""A client of the parts server that is not our code (python3-dbus), sending what a careless or hostile
client might: a call far over the server's size limit, arguments of the wrong types, an unknown member.
Prints one line per check; the test compares them.

    hostile_client.py  (DBUS_SESSION_BUS_ADDRESS names the bus the server is on)
"""
import sys
import time

import dbus

NAME = 'com.zorvan.Norvex.Server'
PATH = '/com/zorvan/Norvex/Server'

bus = dbus.SessionBus()
obj = bus.get_object(NAME, PATH)
server = dbus.Interface(obj, NAME)


def error_name(call):
    try:
        call()
        return 'answered'
    except dbus.exceptions.DBusException as error:
        return error.get_dbus_name()


print('status', server.Status())
print('big', error_name(lambda: server.SetStatus(0, 'x' * (100 << 20), timeout=120)))
# A wedged server never answers again; a loaded machine may answer late, so the call waits up to a minute
# and the time is told apart from the answer.
start = time.monotonic()
status = server.Status(timeout=60)
elapsed = time.monotonic() - start
print('status after big', status)
print('status after big took %.2f s' % elapsed, file=sys.stderr)
print('fault no', error_name(lambda: server.SetFault('no', signature='s')), server.Status())
print('status 2.9', error_name(lambda: server.SetStatus(dbus.Double(2.9), 'x', signature='ds')), server.Status())
print('status abc', error_name(lambda: server.SetStatus('abc', 'x', signature='ss')), server.Status())
print('fault extra', error_name(lambda: server.SetFault(True, 1, signature='bi')), server.Status())
print('unknown', error_name(lambda: obj.get_dbus_method('NoSuchMember', NAME)()))
print('open extra', error_name(lambda: obj.get_dbus_method('Open', 'com.zorvan.Norvex.Bus')(dbus.UInt64(5), signature='t')))
print('status text', server.StatusText())
