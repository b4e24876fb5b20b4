// Reads {"reads": [base64, ...]} on stdin, feeds the reads in order to eventsource-parser (bytes
// decoded as a UTF-8 stream, as a fetch body reader would), ends the body with reset({consume:
// true}) and prints the events as [{"event": name or null, "data": text}, ...].
// With --bench <file> <reads>: parses the file in reads of that size and prints events and time.
import { createParser } from 'eventsource-parser';
import { readFileSync } from 'node:fs';

function decodeAll(chunks) {
  const events = [];
  const parser = createParser({
    onEvent(message) {
      events.push({ event: message.event === undefined ? null : message.event, data: message.data });
    },
  });
  const decoder = new TextDecoder('utf-8');
  for (const chunk of chunks) parser.feed(decoder.decode(chunk, { stream: true }));
  const tail = decoder.decode();
  if (tail) parser.feed(tail);
  parser.reset({ consume: true });
  return events;
}

if (process.argv[2] === '--bench') {
  const bytes = readFileSync(process.argv[3]);
  const size = Number(process.argv[4] || 4096);
  const chunks = [];
  for (let at = 0; at < bytes.length; at += size) chunks.push(bytes.subarray(at, at + size));
  const start = process.hrtime.bigint();
  const events = decodeAll(chunks);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  process.stdout.write(JSON.stringify({ events: events.length, seconds }) + '\n');
} else {
  const input = JSON.parse(readFileSync(0, 'utf8'));
  const chunks = input.reads.map((r) => Buffer.from(r, 'base64'));
  process.stdout.write(JSON.stringify(decodeAll(chunks)));
}
