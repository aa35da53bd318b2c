#!/bin/sh
# Runs on a session bus of its own whose activation folder holds the program's file: a client's CreateProvider
# starts the program, the client (a one-shot gdbus) leaves, and the program ends once its provider went.
# Prints the seconds from the call until the name was gone; ends 0 when it started and ended.
name=com.zorvan.Materials
owner() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner $name | grep -q true; }
start=$(date +%s)
gdbus call --session --timeout 60 --dest $name --object-path /com/zorvan/Materials \
    --method com.zorvan.Materials.Server.CreateProvider || { echo "no provider" >&2; exit 1; }
owner || { echo "the program did not start" >&2; exit 1; }
for attempt in $(seq 1 300); do
    if ! owner; then echo $(( $(date +%s) - start )); exit 0; fi
    sleep 0.1
done
echo "the program did not end" >&2
exit 1
