#!/usr/bin/python3
# A radio's own objects for snmpd's pass_persist: answers GET and GETNEXT from a file of
# lines "OID TYPE VALUE" (TYPE as pass_persist names it: integer, string, objectid,
# ipaddress, counter, gauge, timeticks) and appends every SET to a log as "OID TYPE VALUE".
# A line "OID refuse" makes a SET of that OID fail with not-writable. A line "OID clears PREFIX"
# makes a SET of that OID also remove every object under PREFIX from the file, as a device
# empties a table on command. The file is read again for every request, so a test may change
# it while the agent runs.
import sys

objects_path, log_path = sys.argv[1], sys.argv[2]


def key(oid):
    return tuple(int(arc) for arc in oid.strip().strip('.').split('.') if arc)


def load():
    objects, refused, clears = {}, set(), {}
    with open(objects_path) as f:
        for line in f:
            parts = line.strip().split(' ', 2)
            if len(parts) == 2 and parts[1] == 'refuse':
                refused.add(key(parts[0]))
            elif len(parts) == 3 and parts[1] == 'clears':
                clears[key(parts[0])] = key(parts[2])
            elif len(parts) >= 2:
                objects[key(parts[0])] = (parts[1], parts[2] if len(parts) == 3 else '')
    return objects, refused, clears


def remove_objects_under(prefix):
    with open(objects_path) as f:
        lines = f.readlines()
    kept = []
    for line in lines:
        parts = line.strip().split(' ', 2)
        if len(parts) >= 2 and parts[1] not in ('refuse', 'clears'):
            oid = key(parts[0])
            if oid[:len(prefix)] == prefix and len(oid) > len(prefix):
                continue
        kept.append(line)
    with open(objects_path, 'w') as f:
        f.writelines(kept)


def answer(oid, entry):
    print('.' + '.'.join(str(arc) for arc in oid))
    print(entry[0])
    print(entry[1])


def main():
    while True:
        command = sys.stdin.readline()
        if not command:
            return
        command = command.strip()
        if command == 'PING':
            print('PONG')
        elif command in ('get', 'getnext'):
            wanted = key(sys.stdin.readline())
            objects, _, _ = load()
            if command == 'get':
                found = wanted if wanted in objects else None
            else:
                later = sorted(oid for oid in objects if oid > wanted)
                found = later[0] if later else None
            if found is None:
                print('NONE')
            else:
                answer(found, objects[found])
        elif command == 'set':
            oid = sys.stdin.readline().strip()
            value = sys.stdin.readline().rstrip('\n')
            _, refused, clears = load()
            if key(oid) in refused:
                print('not-writable')
            else:
                with open(log_path, 'a') as log:
                    log.write(oid.lstrip('.') + ' ' + value + '\n')
                if key(oid) in clears:
                    remove_objects_under(clears[key(oid)])
                print('DONE')
        sys.stdout.flush()


main()
