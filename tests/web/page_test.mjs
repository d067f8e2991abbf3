// The web page in headless Chromium, driven through the DevTools protocol:
// its frames equal `vistrel --screen` colour for colour (fixture states and,
// when ../shared/conformance is there, its scenes); a replay of 4 frames
// equals `--rom --frames 4`; a replay from power-on under a movie equals
// `--rom --input --frames N`, layers toggled on it redraw it as the replay
// drew it, and a movie that does not suit shows the command line's error;
// the export zip holds the files `--export`
// writes; a bad file shows the command line's error; and a person's input
// (a dropped file, a tab clicked, the pointer over a pixel) works.
// Exits 77 (skipped) when the page, puppeteer-core or Chromium is absent.
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, dirname, join, resolve } from 'node:path';
import { serve } from './serve.mjs';

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const key of ['page', 'modules', 'vistrel', 'fixtures', 'rom', 'work']) args[key] = resolve(args[key]);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const pageDir = resolve(args.page);
for (const [what, path] of [['the page (scripts/build-web.sh)', join(pageDir, 'index.html')],
  ['puppeteer-core (scripts/build-web.sh runs npm ci)', join(args.modules, 'puppeteer-core')], ['chromium', chromium]]) {
  if (!existsSync(path)) {
    console.log(`skipped: ${what} missing at ${path}`);
    process.exit(77);
  }
}
const puppeteer = createRequire(join(resolve(args.modules), 'x.js'))('puppeteer-core');

const work = resolve(args.work);
rmSync(work, { recursive: true, force: true });
const files = join(work, 'files'), cli = join(work, 'cli'), downloads = join(work, 'downloads');
const movies = join(work, 'movies');
for (const dir of [files, cli, downloads, movies]) mkdirSync(dir, { recursive: true });
execFileSync(args.fixtures, [files, args.rom]);
// A ROM that shows pad 1 in the backdrop (read in the V- and the H-interrupt),
// built beside the replay's test ROM, and movies in the text form.
copyFileSync(join(dirname(args.rom), 'pad_colours.bin'), join(movies, 'pads.bin'));
const Movies = {
  'moves.txt': '# pad 1 through the frames\n3 1 Up B\n4 1 Right\n5-6 1 Left C Start A\n6 2 Up\n',
  'jump.txt': '2 1 Jump\n',
  'pal.txt': 'pal\n3 1 A\n',
  'fromstate.txt': 'savestate\n3 1 A\n',
};
for (const [name, text] of Object.entries(Movies)) writeFileSync(join(movies, name), text);
const conformance = args.shared && existsSync(join(args.shared, 'conformance')) ? resolve(args.shared, 'conformance') : null;

const failures = [];
function check(name, ok, detail = '') {
  if (!ok) failures.push(`${name}${detail ? `: ${detail}` : ''}`);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${!ok && detail ? `: ${detail}` : ''}`);
}

// The command line run in the file's folder, so that it names the file as the page does.
function vistrel(dir, ...words) {
  const run = spawnSync(args.vistrel, words, { cwd: dir, encoding: 'utf8' });
  return { status: run.status, stderr: run.stderr };
}

const { server, base } = await serve({ '/': pageDir, '/files/': files, '/movies/': movies, ...(conformance ? { '/conformance/': conformance } : {}) });
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true,
  args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--headless=new', '--disable-gpu'],
});
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 900 });
page.on('pageerror', (e) => check('no script error in the page', false, e.message));

async function load(query) {
  await page.goto(`${base}/index.html?${query}`);
  await page.waitForSelector('body[data-ready="1"]', { timeout: 20000 });
  return page.evaluate(() => ({
    png: document.getElementById('frame-png').textContent,
    error: document.getElementById('error').textContent,
  }));
}

// Pixels of two PNGs (data URLs) decoded by the browser; the number that differ, or a reason.
async function differingPixels(a, b) {
  return page.evaluate(async (a, b) => {
    const decode = async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height);
    };
    const [x, y] = [await decode(a), await decode(b)];
    if (x.width !== y.width || x.height !== y.height) return `size ${x.width}x${x.height} vs ${y.width}x${y.height}`;
    let differ = 0;
    for (let i = 0; i < x.data.length; i += 4)
      if (x.data.slice(i, i + 4).join() !== y.data.slice(i, i + 4).join()) ++differ;
    return differ;
  }, a, b);
}

const asDataUrl = (path) => `data:image/png;base64,${readFileSync(path).toString('base64')}`;

// A state opened by link equals --screen's frame, or shows --screen's error.
async function compareScreen(dir, urlDir, name) {
  const out = join(cli, `${basename(dir)}-${name}.png`);
  const expected = vistrel(dir, '--screen', out, name);
  const shown = await load(`state=${urlDir}/${encodeURIComponent(name)}`);
  if (expected.status !== 0) {
    const line = expected.stderr.split('\n')[0];
    check(`${name}: the command line's error`, shown.error === line && !shown.png, `page "${shown.error}", cli "${line}"`);
    return;
  }
  if (!shown.png) return check(`${name}: frame drawn`, false, shown.error);
  const differ = await differingPixels(shown.png, asDataUrl(out));
  check(`${name}: frame equals --screen`, differ === 0, `${differ} pixels differ`);
  const same = Buffer.from(shown.png.split(',')[1], 'base64').equals(readFileSync(out));
  check(`${name}: PNG bytes equal --screen's`, same);
}

try {
  // Fixture states of several formats, and a broken one.
  for (const name of readdirSync(files).filter((f) => f !== 'game.bin' && f !== 'game.gs0').sort())
    await compareScreen(files, 'files', name);
  const broken = await load('state=files/broken.gp0');
  check('a broken file shows an error', broken.error.startsWith('vistrel: broken.gp0: '), broken.error);
  const missing = await load('state=files/none.gs0');
  check('a missing file says so', missing.error === 'vistrel: none.gs0: No such file or directory', missing.error);
  const colours = await load('state=files/demo.gs0&colours=nosuch');
  const cliColours = vistrel(files, '--screen', join(cli, 'c.png'), '--colours', 'nosuch', 'demo.gs0');
  check('an unknown colour table is refused', colours.error !== '' && !colours.png && cliColours.status !== 0,
    colours.error);

  // Each colour table: the frame equals --screen --colours NAME's.
  const tables = await page.$$eval('#colours option', (options) => options.map((o) => o.value));
  check('the colour tables are listed', tables.length > 1, tables.join());
  for (const table of tables) {
    const out = join(cli, `colours-${table}.png`);
    const run = vistrel(files, '--screen', out, '--colours', table, 'explorer.gs0');
    const shown = await load(`state=files/explorer.gs0&colours=${encodeURIComponent(table)}`);
    check(`colours ${table}: frame equals --screen --colours`, run.status === 0 && shown.png !== '' &&
      await differingPixels(shown.png, asDataUrl(out)) === 0, shown.error || run.stderr);
  }

  // The conformance scenes.
  if (conformance) {
    const scenes = readdirSync(conformance).filter((f) => !/\.(pgm|tsv|md|py|txt)$/.test(f) && statSync(join(conformance, f)).isFile());
    for (const name of scenes.sort()) await compareScreen(conformance, 'conformance', name);
  } else {
    console.log('(no ../shared/conformance: its scenes are left out)');
  }

  // A replay of 4 frames with a test ROM equals --rom --frames 4's last frame.
  const cliReplay = vistrel(files, '--rom', 'game.bin', '--screen', join(cli, 'replay.png'), '--frames', '4', 'game.gs0');
  check('the command line replays 4 frames', cliReplay.status === 0, cliReplay.stderr);
  const replayed = await load('state=files/game.gs0&rom=files/game.bin&frames=4');
  check('the page replays 4 frames', replayed.png !== '', replayed.error);
  if (replayed.png) {
    const differ = await differingPixels(replayed.png, asDataUrl(join(cli, 'replay-004.png')));
    check('replayed frame 4 equals --rom --frames 4', differ === 0, `${differ} pixels differ`);
  }
  const frameText = await page.$eval('#frame-number', (e) => e.textContent);
  check('the frame number shows', frameText === 'frame 4', frameText);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const cliGif = vistrel(files, '--rom', 'game.bin', '--gif', join(cli, 'replay.gif'), '--frames', '4', 'game.gs0');
  await page.click('#gif');
  const gif = await downloaded(join(downloads, 'game.gif'));
  check('the GIF of the 4 frames replayed equals --gif --frames 4', cliGif.status === 0 && gif !== null &&
    gif.equals(readFileSync(join(cli, 'replay.gif'))), cliGif.stderr);
  await page.click('#step');
  check('Step frame replays the next frame', await page.$eval('#frame-number', (e) => e.textContent) === 'frame 5');
  // Measures, once Chromium has compiled the hot code fully (a first run warms up): the best of three.
  const replayMs = await page.evaluate(() => {
    window.vistrel.replayBench(60);
    return Math.min(...[0, 1, 2].map(() => window.vistrel.replayBench(120)));
  });
  console.log(`a replayed frame in the page, stepped and drawn: ${replayMs.toFixed(2)} ms (the console shows one each 16.7 ms)`);
  const cliNoCpu = vistrel(files, '--rom', 'game.bin', '--screen', join(cli, 'n.png'), 'demo.gs0');
  const noCpu = await load('state=files/demo.gs0&rom=files/game.bin');
  check('a state without a 68000 part: the --rom error', noCpu.error === cliNoCpu.stderr.split('\n')[0] && !noCpu.png,
    `page "${noCpu.error}", cli "${cliNoCpu.stderr}"`);

  // From power-on under a movie: frame N equals --rom --input --frames N's,
  // and differs from the frame with nothing held (the movie drives the pads).
  for (const frames of [3, 6]) {
    const run = vistrel(movies, '--rom', 'pads.bin', '--input', 'moves.txt', '--frames', String(frames),
      '--screen', join(cli, `moves${frames}.png`));
    const expected = join(cli, `moves${frames}-${String(frames).padStart(3, '0')}.png`);
    const shown = await load(`rom=movies/pads.bin&input=movies/moves.txt&frames=${frames}`);
    check(`power-on, movie, frame ${frames}: drawn`, run.status === 0 && shown.png !== '', shown.error || run.stderr);
    if (!shown.png || run.status !== 0) continue;
    const differ = await differingPixels(shown.png, asDataUrl(expected));
    check(`power-on, movie, frame ${frames}: equals --rom --input --frames ${frames}`, differ === 0, `${differ} pixels differ`);
  }
  const unmoved = await load('rom=movies/pads.bin&frames=6');
  check('power-on without a movie: another frame', unmoved.png !== '' &&
    await differingPixels(unmoved.png, asDataUrl(join(cli, 'moves6-006.png'))) > 0, unmoved.error);

  // Layers toggled on a replayed frame: drawn again as the replay drew it.
  await load('rom=movies/pads.bin&input=movies/moves.txt&frames=6');
  await page.keyboard.press('8');  // the backdrop off: this ROM shows nothing else
  const bare = await page.$eval('#frame-png', (e) => e.textContent);
  const opaque = bare && await page.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const context = new OffscreenCanvas(image.width, image.height).getContext('2d');
    context.drawImage(image, 0, 0);
    return context.getImageData(0, 0, image.width, image.height).data.filter((v, i) => i % 4 === 3 && v !== 0).length;
  }, bare);
  check('the backdrop left out of a replayed frame', opaque === 0, `${opaque} opaque pixels`);
  await page.keyboard.press('8');
  const again = await page.$eval('#frame-png', (e) => e.textContent);
  check('the backdrop back: the replayed frame as the replay drew it, line by line',
    await differingPixels(again, asDataUrl(join(cli, 'moves6-006.png'))) === 0);
  check('the frame number stays', await page.$eval('#frame-number', (e) => e.textContent) === 'frame 6');
  // The readout of a replayed frame: the colour each line was drawn with (pad 1
  // holds Left and C at the V-interrupt, Start and A at the H-interrupt of line 111).
  const screenBox = await (await page.$('#screen')).boundingBox();
  for (const [row, word] of [[10, '$088'], [200, '$C00']]) {
    await page.mouse.move(screenBox.x + 10.5 * screenBox.width / 320, screenBox.y + (row + 0.5) * screenBox.height / 224);
    const text = await page.$eval('#readout', (e) => e.textContent);
    check(`the readout of replayed row ${row}: CRAM as the line was drawn`, text.includes(`backdrop`) &&
      text.includes(`CRAM 0 = ${word} `), text);
  }

  // Movies that do not suit the run: the command line's error, no frame.
  for (const movie of ['jump.txt', 'pal.txt', 'fromstate.txt', 'none.txt']) {
    const run = vistrel(movies, '--rom', 'pads.bin', '--input', movie, '--screen', join(cli, 'bad.png'));
    const shown = await load(`rom=movies/pads.bin&input=movies/${movie}`);
    const line = run.stderr.split('\n')[0];
    check(`movie ${movie}: the command line's error`, run.status !== 0 && shown.error === line && !shown.png,
      `page "${shown.error}", cli "${line}"`);
  }

  // A ROM and a movie dropped with no state: power-on, listed, driven by the movie.
  await load('');
  await dropFiles(movies, ['pads.bin', 'moves.txt']);
  await page.waitForFunction(() => document.getElementById('frame-png').textContent !== '', { timeout: 5000 });
  const poweredOn = await page.$eval('#frame-png', (e) => e.textContent);
  const firstFrame = vistrel(movies, '--rom', 'pads.bin', '--input', 'moves.txt', '--screen', join(cli, 'drop.png'));
  check('a ROM and a movie dropped: frame 1 from power-on under the movie', firstFrame.status === 0 &&
    await differingPixels(poweredOn, asDataUrl(join(cli, 'drop.png'))) === 0, firstFrame.stderr);
  const poweredList = await page.$$eval('#states li', (items) => items.map((li) => li.textContent));
  check('the power-on start is listed', poweredList.join() === 'pads.bin (power-on)', poweredList.join());
  for (let n = 0; n < 5; ++n) await page.click('#step');
  const stepped = await page.evaluate(() => { window.vistrel.publish(); return document.getElementById('frame-png').textContent; });
  check('stepped to frame 6 under the movie: --frames 6\'s frame', await differingPixels(stepped, asDataUrl(join(cli, 'moves6-006.png'))) === 0);

  // A person's use: drop a state, point at pixels, click tabs, download the export set.
  await load('');
  const dropped = performance.now();
  await dropFiles(files, ['explorer.gs0', 'demo.gs0']);
  await page.waitForFunction(() => document.getElementById('frame-png').textContent !== '', { timeout: 5000 });
  const shownAfter = performance.now() - dropped;
  const listed = await page.$$eval('#states li', (items) => items.map((li) => li.textContent));
  check('dropped states are listed, the first shown', listed.join() === 'explorer.gs0,demo.gs0', listed.join());
  console.log(`first frame shown ${shownAfter.toFixed(0)} ms after the drop ` +
    `(open and draw in the page: ${Number(await page.$eval('body', (b) => b.dataset.opened)).toFixed(1)} ms)`);

  await page.select('#zoom', '2');
  const box = await (await page.$('#screen')).boundingBox();
  const readoutAt = async (x, y) => {
    await page.mouse.move(box.x + (x + 0.5) * box.width / 320, box.y + (y + 0.5) * box.height / 224);
    return page.$eval('#readout', (e) => e.textContent);
  };
  const planeA = await readoutAt(40, 26);
  check('the readout over plane A', planeA.includes('plane A') && planeA.includes('CRAM 21 '), planeA);
  const sprite = await readoutAt(104, 62);
  check('the readout over the sprite', sprite.includes('sprite') && sprite.includes('CRAM 39 '), sprite);
  const planeB = await readoutAt(200, 150);
  check('the readout over plane B', planeB.includes('plane B') && planeB.includes('CRAM 1 '), planeB);

  await page.keyboard.press('3');  // plane A low off: plane A's high cells stay
  await page.keyboard.press('4');  // plane A high off
  const hidden = await readoutAt(40, 26);
  check('keys 3 and 4 leave plane A out', hidden.includes('plane B'), hidden);
  await page.keyboard.press('3');
  await page.keyboard.press('4');

  await page.click('button[data-view="registers"]');
  const registers = await page.$$eval('#register-table tbody tr', (rows) => rows.length);
  check('the Registers tab lists the registers', registers >= 19, `${registers} rows`);
  await page.click('button[data-view="sprites"]');
  const spriteRows = await page.$$eval('#sprite-table tbody tr', (rows) => rows.map((r) => r.textContent));
  check('the Sprites tab lists the sprite', spriteRows.length >= 1, spriteRows.join(' | '));
  await page.click('#sprite-table tbody tr');
  const outlined = await page.$eval('#outline', (e) => !e.hidden);
  check('a sprite row clicked is outlined', outlined);
  await page.click('button[data-view="palette"]');
  const swatches = await page.$$eval('#palette-grid div', (d) => d.length);
  check('the Palette tab shows 64 colours', swatches === 64, String(swatches));
  // Planes: the pointer over plane B names its tile; that tile clicked in Tiles marks its cells.
  await page.click('button[data-view="planes"]');
  const planeCanvas = await page.$('canvas.plane[data-plane="1"]');
  await planeCanvas.scrollIntoView();
  const planeBox = await planeCanvas.boundingBox();
  await page.mouse.move(planeBox.x + 3, planeBox.y + 3);
  const cellText = await page.$eval('#plane-readout', (e) => e.textContent);
  const tile = Number((cellText.match(/ tile (\d+)/) || [])[1]);
  check('the readout over a whole plane', cellText.startsWith('plane B (1, 1)') && tile > 0, cellText);
  await page.click('button[data-view="tiles"]');
  const sheetCanvas = await page.$('#tiles');
  await sheetCanvas.scrollIntoView();
  const sheet = await sheetCanvas.boundingBox();
  await page.mouse.click(sheet.x + ((tile % 32) * 8 + 4) * 2, sheet.y + (Math.floor(tile / 32) * 8 + 4) * 2);
  const uses = await page.$eval('#tile-uses', (e) => e.textContent);
  const cells = Number((uses.match(/used by (\d+) cell/) || [])[1]);
  check('a tile clicked tells the cells that use it', uses.startsWith(`tile ${tile}:`) && cells > 100, uses);
  await page.click('button[data-view="screen"]');

  await page.keyboard.press('e');
  const zip = await downloaded(join(downloads, 'explorer.zip'));
  check('key e downloads the export set', zip !== null);
  if (zip) {
    // An independent reader: Python's zipfile checks the structure and every CRC.
    const tested = spawnSync('python3', ['-c', 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); ' +
      'sys.exit(z.testzip() or 0)', join(downloads, 'explorer.zip')], { encoding: 'utf8' });
    check('the zip reads whole in another unzipper', tested.status === 0, tested.stderr || tested.stdout);
    const entries = storedZipEntries(zip);
    const cliExport = join(cli, 'export');
    const run = vistrel(files, '--export', cliExport, 'explorer.gs0');
    check('the command line exports', run.status === 0, run.stderr);
    const expected = readdirSync(cliExport).sort();
    const names = [...entries.keys()].map((n) => n.replace(/^explorer\//, '')).sort();
    check('the zip holds the files --export writes', names.join() === expected.join(), `${names} vs ${expected}`);
    for (const name of expected) {
      const same = entries.get(`explorer/${name}`)?.equals(readFileSync(join(cliExport, name)));
      check(`zip ${name} equals --export's`, same === true);
    }
  }

  // The second state of the list clicked.
  await page.click('#states li:nth-child(2)');
  const second = await page.$eval('#frame-png', (e) => e.textContent);
  check('a state clicked in the list is shown', await differingPixels(second, asDataUrl(join(cli, 'files-demo.gs0.png'))) === 0);

  // The page opened straight from its folder, a state picked with the file chooser.
  await page.goto(`file://${join(pageDir, 'index.html')}`);
  await page.waitForSelector('body[data-ready="1"]', { timeout: 20000 });
  await (await page.$('#state-input')).uploadFile(join(files, 'demo.gs0'));
  await page.waitForFunction(() => document.getElementById('frame-png').textContent !== '', { timeout: 5000 });
  const chosen = await page.$eval('#frame-png', (e) => e.textContent);
  check('from file://, a chosen state shows --screen\'s frame', await differingPixels(chosen, asDataUrl(join(cli, 'files-demo.gs0.png'))) === 0);

  // The frame drawn in the page against the native benchmark's state.
  await load('state=files/dense.gs0');
  const perFrame = await page.evaluate(() => {
    window.vistrel.bench(300);
    return Math.min(...[0, 1, 2].map(() => window.vistrel.bench(300)));
  });
  console.log(`dense frame rendered in the page: ${perFrame.toFixed(3)} ms (build/screen_bench DenseFrame is native)`);
} finally {
  await browser.close();
  server.close();
}

// Files of dir dropped on the page, as a person drags them there.
async function dropFiles(dir, names) {
  const dropping = names.map((name) => [name, readFileSync(join(dir, name)).toString('base64')]);
  await page.evaluate((dropping) => {
    const transfer = new DataTransfer();
    for (const [name, b64] of dropping)
      transfer.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name));
    for (const type of ['dragenter', 'dragover', 'drop'])
      document.body.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, dropping);
}

// A downloaded file's bytes once whole, or null after 10 s.
async function downloaded(path) {
  for (let i = 0; i < 100; ++i) {
    if (existsSync(path)) return readFileSync(path);
    await new Promise((r) => setTimeout(r, 100));
  }
  return null;
}

// The entries of a zip of stored files, by name.
function storedZipEntries(zip) {
  const entries = new Map();
  for (let at = 0; zip.readUInt32LE(at) === 0x04034b50;) {
    const method = zip.readUInt16LE(at + 8), size = zip.readUInt32LE(at + 18);
    const nameLength = zip.readUInt16LE(at + 26), extra = zip.readUInt16LE(at + 28);
    const name = zip.toString('utf8', at + 30, at + 30 + nameLength);
    const start = at + 30 + nameLength + extra;
    if (method !== 0) throw new Error(`${name}: not stored`);
    entries.set(name, zip.subarray(start, start + size));
    at = start + size;
  }
  return entries;
}

if (failures.length) {
  console.log(`\n${failures.length} failed:\n${failures.join('\n')}`);
  process.exit(1);
}
console.log('\nall passed');
