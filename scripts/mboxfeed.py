#!/usr/bin/env python3
"""mboxfeed.py - writes an endless mbox to standard output at a steady rate,
for watching a reader of standard input (memory, signals) under load.

Usage: mboxfeed.py [MB_PER_SECOND] [--one-message]
  --one-message  one message whose header never ends (a To: line again and
                 again), for a reader that must not hold a message whole
"""
import sys
import time


def main():
    rate = float(sys.argv[1]) if len(sys.argv) > 1 and not sys.argv[1].startswith('-') else 20.0
    one = '--one-message' in sys.argv
    out = sys.stdout.buffer
    if one:
        out.write(b'From feeder Mon Jan  6 10:00:00 2003\nFrom: start@example.org\n')
        chunk = b''.join(b'To: "Person %d" <p%d@example.org>\n' % (i, i) for i in range(20000))
    else:
        messages = []
        for i in range(2000):
            messages.append(b'From feeder Mon Jan  6 10:00:00 2003\n'
                            b'From: "Sender %d" <s%d@example.org>\n'
                            b'To: r%d@example.net, r%d@example.com\n'
                            b'Subject: number %d\n\n' % (i, i, i, i + 1, i) + b'body text line\n' * 40 + b'\n')
        chunk = b''.join(messages)
    start = time.monotonic()
    sent = 0
    try:
        while True:
            out.write(chunk)
            out.flush()
            sent += len(chunk)
            ahead = sent / (rate * 1e6) - (time.monotonic() - start)
            if ahead > 0:
                time.sleep(ahead)
    except (BrokenPipeError, KeyboardInterrupt):
        pass


if __name__ == '__main__':
    main()
