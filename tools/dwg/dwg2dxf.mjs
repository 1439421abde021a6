// Converts DWG drawings to DXF.
//   node dwg2dxf.mjs <in.dwg> <out.dxf>: one drawing; exit 0 with the DXF
//   written, else exit 2 with one line on stderr saying why, and no output.
//   node dwg2dxf.mjs --serve: one drawing for each line on stdin, a JSON
//   array [in, out]; each answered by one line on stdout, "kelvor-dwg ok" or
//   "kelvor-dwg failed <why>"; why is "truncated" for a drawing shorter than
//   its own header says, else "unreadable" or the library's words. The module is compiled once and each drawing
//   gets an instance of its own: a drawing the library fails on leaves its
//   instance unusable, and one instance reused leaks bytes of one drawing
//   into the next. After a failure the converter exits.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { createModule, Dwg_File_Type, LibreDwg } from '@mlightcad/libredwg-web';

const T = {
  BLOCK: 4, ENDBLK: 5, SEQEND: 6,
  VERTEX_2D: 10, VERTEX_3D: 11, VERTEX_MESH: 12, VERTEX_PFACE: 13, VERTEX_PFACE_FACE: 14,
  POLYLINE_2D: 15, POLYLINE_3D: 16, POLYLINE_PFACE: 29, POLYLINE_MESH: 30,
  LAYER: 51,
};
const POLYLINES = new Set([T.POLYLINE_2D, T.POLYLINE_3D, T.POLYLINE_PFACE, T.POLYLINE_MESH]);
// The DXF vertex flag each kind of vertex carries.
const VERTEX_FLAG = new Map([
  [T.VERTEX_2D, 0], [T.VERTEX_3D, 32], [T.VERTEX_MESH, 64], [T.VERTEX_PFACE, 192], [T.VERTEX_PFACE_FACE, 128],
]);

function field(libredwg, tio, name) {
  const v = libredwg.dwg_dynapi_entity_value(tio, name);
  return v && v.success ? v.data : undefined;
}

// What the DXF writer loses and the DWG still has: the handles (upper-case
// hex) of the layers switched off, and, for drawings before R13, each old
// polyline's flags and vertices, in the order of the file, those of blocks
// apart from those of the drawing itself.
function scanDwg(libredwg, bytes, withPolylines) {
  const found = { off: new Set(), polylines: { BLOCKS: [], ENTITIES: [] } };
  const data = libredwg.dwg_read_data(bytes, Dwg_File_Type.DWG);
  if (!data) return found;
  try {
    const count = libredwg.dwg_get_num_objects(data);
    let inBlock = false;
    let polyline = null;
    for (let i = 0; i < count; i++) {
      const obj = libredwg.dwg_get_object(data, i);
      if (!obj) continue;
      const type = libredwg.dwg_object_get_fixedtype(obj);
      if (type === T.LAYER) {
        const tio = libredwg.dwg_object_to_object_tio(obj);
        if (tio && libredwg.dwg_dynapi_entity_data(tio, 'off'))
          found.off.add(libredwg.dwg_object_get_handle_object(obj).value.toString(16).toUpperCase());
        continue;
      }
      if (!withPolylines) continue;
      if (type === T.BLOCK || type === T.ENDBLK) {
        inBlock = type === T.BLOCK;
        polyline = null;
      } else if (POLYLINES.has(type)) {
        const tio = libredwg.dwg_object_to_entity_tio(obj);
        polyline = { flag: tio ? field(libredwg, tio, 'flag') ?? 0 : 0, vertices: [] };
        found.polylines[inBlock ? 'BLOCKS' : 'ENTITIES'].push(polyline);
      } else if (VERTEX_FLAG.has(type) && polyline) {
        const tio = libredwg.dwg_object_to_entity_tio(obj);
        if (!tio) continue;
        const v = { kind: VERTEX_FLAG.get(type), flag: field(libredwg, tio, 'flag') ?? 0 };
        for (const name of ['point', 'start_width', 'end_width', 'bulge', 'tangent_dir', 'vertind'])
          v[name] = field(libredwg, tio, name);
        polyline.vertices.push(v);
      } else if (type === T.SEQEND) {
        polyline = null;
      }
    }
  } finally {
    libredwg.dwg_free(data);
  }
  return found;
}

function real(v) {
  return Number.isInteger(v) ? v.toFixed(1) : String(v);
}

function vertexPairs(layer, v) {
  const pairs = [['0', 'VERTEX'], ['8', layer]];
  if (v.point) pairs.push(['10', real(v.point.x)], ['20', real(v.point.y)], ['30', real(v.point.z ?? 0)]);
  else pairs.push(['10', '0.0'], ['20', '0.0'], ['30', '0.0']);
  if (v.start_width) pairs.push(['40', real(v.start_width)]);
  if (v.end_width) pairs.push(['41', real(v.end_width)]);
  if (v.bulge) pairs.push(['42', real(v.bulge)]);
  pairs.push(['70', String(v.flag | v.kind).padStart(6)]);
  if (v.tangent_dir && v.flag & 2) pairs.push(['50', real(v.tangent_dir * 180 / Math.PI)]);
  if (Array.isArray(v.vertind))
    v.vertind.forEach((index, k) => index && pairs.push([String(71 + k), String(index).padStart(6)]));
  return pairs;
}

const IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
// The transformation matrices (sixteen values each, by group code) the
// subclass of each kind of surface holds.
const SURFACE_MATRICES = new Map([
  ['AcDbExtrudedSurface', ['40', '46', '47']],
  ['AcDbLoftedSurface', ['40']],
  ['AcDbRevolvedSurface', ['42']],
  ['AcDbSweptSurface', ['40', '41', '46', '47']],
]);

// The DXF writer's output mended where readers refuse it or it says other
// than the DWG: each layer's colour sign set again from the DWG's own on/off
// state (the writer marks nearly every layer off, which would show an empty
// drawing); before R13, old polylines written without their vertices get
// them from the DWG, and polylines and attributes their missing SEQEND; a
// surface written without one of its matrices gets the identity matrix
// there, as other programs write for a matrix not known. Every value line
// ends as the first line does. The lines are read in place and only what
// changes is written anew: most of a drawing passes as the writer wrote it.
function mendDxf(dxf, scan) {
  const lines = Buffer.from(dxf.buffer, dxf.byteOffset, dxf.length).toString('latin1').split('\n');
  const eol = lines.length && lines[0].endsWith('\r') ? '\r' : '';
  const pairCount = Math.floor(lines.length / 2);
  const code = (i) => lines[2 * i].trim();
  const value = (i) => {
    const raw = lines[2 * i + 1];
    return raw.endsWith('\r') ? raw.slice(0, -1) : raw;
  };
  const opensSection = (i) => i > 0 && lines[2 * i - 1].length < 64 && value(i - 1).trim() === 'SECTION';
  // replaced value lines by pair, and lines put before a line, by its index
  const values = new Map();
  const before = new Map();
  const insert = (line, texts) => {
    const at = before.get(line);
    if (at) at.push(...texts);
    else before.set(line, texts);
  };
  const pairLines = (code, value) => [String(code).padStart(3) + eol, value + eol];
  const queues = { BLOCKS: [...scan.polylines.BLOCKS], ENTITIES: [...scan.polylines.ENTITIES] };
  // Vertices come from the DWG only when the section's old polylines and
  // the DWG's pair up one to one by their flags.
  const trusted = { BLOCKS: false, ENTITIES: false };
  if (queues.BLOCKS.length || queues.ENTITIES.length) {
    let section = null;
    const flags = { BLOCKS: [], ENTITIES: [] };
    for (let i = 0; i < pairCount; i++) {
      const c = code(i);
      if (c === '2' && opensSection(i)) section = value(i).trim();
      if (c !== '0' || value(i) !== 'POLYLINE' || !(section in flags)) continue;
      let flag = 0;
      for (let j = i + 1; j < pairCount && code(j) !== '0'; j++)
        if (code(j) === '70') flag = parseInt(value(j), 10) || 0;
      flags[section].push(flag);
    }
    for (const s of ['BLOCKS', 'ENTITIES'])
      trusted[s] = flags[s].length === queues[s].length && flags[s].every((f, k) => (f & 0xff) === (queues[s][k].flag & 0xff));
  }

  let section = null;
  let layerHandle = null;
  let entity = null; // the record whose groups are being read
  let open = null;   // a polyline or block reference waiting for its SEQEND
  for (let i = 0; i < pairCount; i++) {
    const c = code(i);
    const raw = lines[2 * i + 1];
    if (raw.endsWith('\r') !== (eol === '\r')) values.set(i, value(i));
    if (c === '0') {
      const type = value(i).trim();
      const done = entity;
      entity = { type, layer: '0', attribsFollow: false };
      if (done && done.surface) {
        // each missing matrix goes before those after it in the subclass
        const missing = done.surface.codes.filter((m) => !done.surface.seen.has(m)).reverse();
        if (missing.length) insert(done.surface.at, missing.flatMap((m) => IDENTITY.flatMap((v) => pairLines(m, real(v)))));
      }
      if (done && (done.type === 'POLYLINE' || done.attribsFollow)) {
        const dwg = done.type === 'POLYLINE' && trusted[section] ? queues[section].shift() : null;
        open = { type: done.type, layer: done.layer, hadVertex: false, dwg };
      }
      if (open && open.type === 'POLYLINE' && type === 'VERTEX') {
        open.hadVertex = true;
      } else if (open && !(open.type === 'INSERT' && type === 'ATTRIB')) {
        const lost = open.type === 'POLYLINE' && !open.hadVertex;
        const put = [];
        if (lost && open.dwg)
          for (const v of open.dwg.vertices) for (const [vc, val] of vertexPairs(open.layer, v)) put.push(...pairLines(vc, val));
        // a polyline whose vertices are nowhere stays as written, and is refused
        if (type !== 'SEQEND' && (!lost || open.dwg)) put.push(...pairLines(0, 'SEQEND'), ...pairLines(8, open.layer));
        if (put.length) insert(2 * i, put);
        open = null;
      }
      layerHandle = null;
    } else if (entity) {
      if (c === '8') entity.layer = value(i).trim();
      if (entity.type === 'INSERT' && c === '66' && parseInt(value(i), 10)) {
        entity.attribsFollow = true;
        values.set(i, '     1');
      }
      if (entity.type === 'LAYER' && c === '5') layerHandle = value(i).trim().toUpperCase();
      if (entity.type === 'LAYER' && c === '62' && layerHandle !== null) {
        const colour = Math.abs(parseInt(value(i), 10));
        if (Number.isFinite(colour)) values.set(i, String(scan.off.has(layerHandle) ? -colour : colour).padStart(6));
      }
      if (c === '100' || c === '1001') entity.inSurface = false;
      if (entity.inSurface) entity.surface.seen.add(c);
      if (c === '100' && SURFACE_MATRICES.has(value(i).trim())) {
        entity.surface = { codes: SURFACE_MATRICES.get(value(i).trim()), seen: new Set(), at: 2 * i + 2 };
        entity.inSurface = true;
      }
    }
    if (c === '2' && opensSection(i)) section = value(i).trim();
  }
  // a value changed only when it reads other than before
  for (const [i, v] of values) if (v + eol === lines[2 * i + 1]) values.delete(i);
  if (values.size === 0 && before.size === 0) return dxf;
  const out = [];
  let from = 0; // the first line not yet copied
  const edits = [...new Set([...before.keys(), ...[...values.keys()].map((i) => 2 * i + 1)])].sort((a, b) => a - b);
  for (const line of edits) {
    if (line > from) out.push(lines.slice(from, line).join('\n'));
    if (before.has(line)) out.push(before.get(line).join('\n'));
    from = line;
    if (line % 2 === 1 && values.has((line - 1) / 2)) {
      out.push(values.get((line - 1) / 2) + eol);
      from = line + 1;
    }
  }
  if (from < lines.length) out.push(lines.slice(from).join('\n'));
  return Buffer.from(out.join('\n'), 'latin1');
}

// The length a DWG's header says the file has at least, or 0 where it says
// none we read: R11/R12 by its entity, block and extra sections; R13 to
// R2000 by its section locators; R2004 and later (R2007 apart) by the
// address of the page map, in the header block they XOR with a fixed
// sequence.
function lengthSaid(bytes) {
  const version = bytes.subarray(0, 6).toString('latin1');
  const rl = (at) => (at + 4 <= bytes.length ? bytes.readUInt32LE(at) : 0);
  if (version === 'AC1009')
    return Math.max(rl(0x18), rl(0x1c) + (rl(0x20) & 0x3fffffff), rl(0x24) + (rl(0x28) & 0x3fffffff));
  if (['AC1012', 'AC1014', 'AC1015'].includes(version)) {
    let end = 0;
    for (let k = 0, n = Math.min(rl(0x15), 16); k < n; k++) end = Math.max(end, rl(0x1a + 9 * k) + rl(0x1e + 9 * k));
    return end;
  }
  if (['AC1018', 'AC1024', 'AC1027', 'AC1032'].includes(version) && bytes.length >= 0x80 + 0x5c) {
    const header = Buffer.alloc(0x5c);
    for (let i = 0, seed = 1; i < header.length; i++) {
      seed = (Math.imul(seed, 0x343fd) + 0x269ec3) >>> 0;
      header[i] = bytes[0x80 + i] ^ ((seed >>> 16) & 0xff);
    }
    return Number(header.readBigUInt64LE(0x54)) + 0x100;
  }
  return 0;
}

// Writes the DXF of the DWG input into output, or throws saying why.
function convert(libredwg, input, output) {
  const bytes = readFileSync(input);
  const truncated = () => bytes.length < lengthSaid(bytes);
  let dxf = null;
  try {
    dxf = libredwg.dwg_write_dxf(bytes);
  } catch (e) {
    // a library that runs off the end of a cut file fails in many ways
    if (!truncated()) throw e;
  }
  if (!dxf || dxf.length === 0) throw new Error(truncated() ? 'truncated' : 'unreadable');
  // AC1009 and older: R12 and before, whose polylines the writer loses.
  const version = /\$ACADVER\s*\r?\n\s*1\s*\r?\n\s*AC(\d{4})/.exec(Buffer.from(dxf.subarray(0, 4096)).toString('latin1'));
  const old = version !== null && parseInt(version[1], 10) <= 1009;
  writeFileSync(output, mendDxf(dxf, scanDwg(libredwg, bytes, old)));
}

function why(e) {
  if (e && (e.message === 'unreadable' || e.message === 'truncated')) return e.message;
  return `failed: ${e && e.message ? e.message : e}`;
}

const wasm = join(dirname(fileURLToPath(import.meta.url)), 'node_modules/@mlightcad/libredwg-web/wasm/');
// The library logs its own failures on stdout, which carries our answers.
console.log = console.warn = () => {};

async function serve() {
  const compiled = await WebAssembly.compile(readFileSync(join(wasm, 'libredwg-web.wasm')));
  const instance = async () => LibreDwg.createByWasmInstance(await createModule({
    instantiateWasm: (imports, receive) => WebAssembly.instantiate(compiled, imports).then((i) => receive(i, compiled)),
  }));
  for await (const line of createInterface({ input: process.stdin, crlfDelay: Infinity })) {
    if (line.trim() === '') continue;
    try {
      const [input, output] = JSON.parse(line);
      convert(await instance(), input, output);
      process.stdout.write('kelvor-dwg ok\n');
    } catch (e) {
      process.stdout.write(`kelvor-dwg failed ${why(e).replace(/[\r\n]+/g, ' ')}\n`, () => process.exit(2));
      return;
    }
  }
}

const [input, output] = process.argv.slice(2);
if (input === '--serve') {
  await serve();
} else if (!input || !output) {
  process.stderr.write('usage: dwg2dxf.mjs <in.dwg> <out.dxf> | --serve\n');
  process.exit(2);
} else {
  try {
    convert(await LibreDwg.create(wasm), input, output);
  } catch (e) {
    process.stderr.write(`${why(e)}\n`);
    process.exit(2);
  }
}
