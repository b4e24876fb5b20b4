// Times katex.renderToString over a file of formulas (one per line; "#" lines and empty lines are
// skipped) and prints one JSON line: {"formulas": n, "microsPerFormula": t, "errors": e}.
//
//   node tools/katex/bench.mjs <formulas.txt> [inline|display] [min-seconds]
import { readFileSync } from 'node:fs';
import katex from 'katex';

const [file, mode = 'inline', minSeconds = '1'] = process.argv.slice(2);
const formulas = readFileSync(file, 'utf8')
  .split('\n')
  .filter((line) => line.trim() !== '' && !line.startsWith('#'));
const options = { displayMode: mode === 'display', throwOnError: false };

let errors = 0;
for (const formula of formulas) {
  if (katex.renderToString(formula, options).includes('katex-error')) errors += 1;
}

const budget = BigInt(Math.round(Number(minSeconds) * 1e9));
let rounds = 0;
let sink = 0;
const start = process.hrtime.bigint();
let elapsed = 0n;
while (elapsed < budget || rounds < 3) {
  for (const formula of formulas) sink += katex.renderToString(formula, options).length;
  rounds += 1;
  elapsed = process.hrtime.bigint() - start;
}
const micros = Number(elapsed) / 1000 / (rounds * formulas.length);
console.log(JSON.stringify({ formulas: formulas.length, microsPerFormula: micros, errors, sink: sink > 0 }));
