#!/usr/bin/env python3
"""Makes the fixture of DbxSource.ReadsAFileOfTheReferenceTool:

    small.mbox      twelve messages, a few over one block of 512 bytes
    small.dbx       make_dbx.py small.mbox small.dbx --deleted 0.3 --seed 4
    small.expected  what a reader must deliver, worked out here from the mbox:
                    the kept messages in order (CR LF lines), then the deleted
                    ones as their free chains still hold them (the first four
                    bytes of every 512 lost to the link back)

Run from this folder with the path of make_dbx.py:  make_small.py MAKE_DBX
"""
import random
import subprocess
import sys

sys.path.insert(0, __import__('os').path.dirname(sys.argv[1]))
import make_dbx  # noqa: E402

rnd = random.Random(7)
words = 'alpha beta gamma delta mail folder block chain index tree node person'.split()
with open('small.mbox', 'wb') as out:
    for i in range(12):
        body = ' '.join(rnd.choice(words) for _ in range(rnd.choice([5, 60, 150, 400])))
        body += '\nFrom the start of a line\n>From quoted once\n'
        text = (f'From sender{i}@example.com Mon Jan  6 10:00:00 2003\n'
                f'From: Sender {i} <sender{i}@example.com>\n'
                f'To: "Reader, The" <reader@example.org>\n'
                f'Subject: message {i}\nDate: Mon, 6 Jan 2003 10:{i:02d}:00 +0000\n\n'
                + body.replace('\nFrom ', '\n>From ').replace('\n>From q', '\n>>From q') + '\n\n')
        out.write(text.encode())

subprocess.run([sys.executable, sys.argv[1], 'small.mbox', 'small.dbx', '--deleted', '0.3', '--seed', '4'],
               check=True)

# The same choice of deleted messages as make_dbx.py makes with that seed.
rnd = random.Random(4)
live, deleted = [], []
for raw in make_dbx.read_mbox('small.mbox', 'rd'):
    text = make_dbx.to_crlf(raw)
    if rnd.random() < 0.3:
        kept = b''.join(text[i + 4:i + 512] for i in range(0, len(text), 512))
        deleted.append(kept)
    else:
        live.append(text)
with open('small.expected', 'wb') as out:
    for t in live:
        out.write(b'message\n' + t + b'\n-----\n')
    for t in deleted:
        out.write(b'recovered\n' + t + b'\n-----\n')
