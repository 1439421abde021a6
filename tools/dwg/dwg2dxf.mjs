// Converts one DWG drawing to DXF: node dwg2dxf.mjs <in.dwg> <out.dxf>.
// Exit 0 with the DXF written; else exit 2 with one line on stderr saying
// why, and no output file.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { LibreDwg } from '@mlightcad/libredwg-web';

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  process.stderr.write('usage: dwg2dxf.mjs <in.dwg> <out.dxf>\n');
  process.exit(2);
}
try {
  const wasm = join(dirname(fileURLToPath(import.meta.url)), 'node_modules/@mlightcad/libredwg-web/wasm/');
  // The library logs its own failures on stdout; the host reads stderr only.
  console.log = () => {};
  const libredwg = await LibreDwg.create(wasm);
  const dxf = libredwg.dwg_write_dxf(readFileSync(input));
  if (!dxf || dxf.length === 0) {
    process.stderr.write('unreadable\n');
    process.exit(2);
  }
  writeFileSync(output, dxf);
} catch (e) {
  process.stderr.write(`failed: ${e && e.message ? e.message : e}\n`);
  process.exit(2);
}
