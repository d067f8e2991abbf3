// The page: files in, the core's module called, the views drawn.
'use strict';

(async function () {
  const $ = (id) => document.getElementById(id);
  const LayerNames = ['B low', 'B high', 'A low', 'A high', 'window', 'sprites low', 'sprites high', 'backdrop',
    'shadow/highlight'];
  const page = {
    states: [],        // {name, bytes, failed}
    current: -1,
    rom: null,         // {name, bytes}
    movie: null,       // {name, bytes}: what the pads hold, frame by frame, in a replay
    layers: 0x1FF,     // bit n: layer n drawn
    view: 'screen',
    kit: null,         // the folder of the export set made for the state shown, or null
    playing: false,
    blobs: [],
    tile: -1,          // the tile marked in Tiles, or -1
  };

  // From a server the module's .wasm is fetched; a page opened from its folder
  // (file://) reads the same bytes from a script beside it.
  const options = { locateFile: (file) => file };
  if (location.protocol === 'file:') {
    await new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'vistrel-wasm.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error('vistrel-wasm.js is missing beside the page'));
      document.head.appendChild(script);
    });
    options.wasmBinary = Uint8Array.from(atob(window.VistrelWasm), (c) => c.charCodeAt(0));
    delete window.VistrelWasm;
  }
  const M = await VistrelModule(options);
  const api = {
    colours: M.cwrap('vt_colours', 'number', ['string']),
    colourNames: M.cwrap('vt_colour_names', 'string', []),
    open: M.cwrap('vt_open', 'number', ['string']),
    openReplay: M.cwrap('vt_open_replay', 'number', ['string', 'string', 'string']),
    step: M.cwrap('vt_step', 'number', []),
    frameNumber: M.cwrap('vt_frame_number', 'number', []),
    frameRate: M.cwrap('vt_frame_rate', 'number', []),
    layers: M.cwrap('vt_layers', 'number', ['number']),
    width: M.cwrap('vt_width', 'number', []),
    height: M.cwrap('vt_height', 'number', []),
    bytesAt: M.cwrap('vt_bytes', 'number', []),
    text: M.cwrap('vt_text', 'string', []),
    rgba: M.cwrap('vt_rgba', 'number', []),
    png: M.cwrap('vt_png', 'number', []),
    gif: M.cwrap('vt_gif', 'number', []),
    readout: M.cwrap('vt_readout', 'string', ['number', 'number']),
    registers: M.cwrap('vt_registers', 'string', []),
    palette: M.cwrap('vt_palette', 'string', []),
    info: M.cwrap('vt_info', 'string', []),
    exportSet: M.cwrap('vt_export', 'number', ['string']),
    exportFile: M.cwrap('vt_export_file', 'number', ['string']),
    exportZip: M.cwrap('vt_export_zip', 'number', []),
    bench: M.cwrap('vt_bench', 'number', ['number']),
    plane: M.cwrap('vt_plane', 'number', ['number']),
    pictureHeight: M.cwrap('vt_picture_height', 'number', []),
    outline: M.cwrap('vt_outline', 'string', ['number']),
    planeReadout: M.cwrap('vt_plane_readout', 'string', ['number', 'number', 'number']),
    tiles: M.cwrap('vt_tiles', 'number', ['number']),
    tileAt: M.cwrap('vt_tile_at', 'number', ['number', 'number']),
    tileUses: M.cwrap('vt_tile_uses', 'string', ['number']),
  };
  // The bytes of the last call that returned n of them, copied out.
  const bytesOf = (n) => M.HEAPU8.slice(api.bytesAt(), api.bytesAt() + n);

  M.FS.mkdir('/data');
  M.FS.chdir('/data');

  function sayError(text) { $('error').textContent = text; }
  function sayWarning(text) { $('warning').textContent = text; }

  // A file's name as the module's file system keeps it: no folders.
  function fileName(name) {
    const base = String(name).split(/[\\/]/).pop() || 'state';
    return base === '.' || base === '..' ? 'state' : base;
  }
  function stem(name) { return name.replace(/\.[^.]*$/, '') || name; }

  // A movie by its name (.bk2, .gmv) or its content: a Gens movie's mark, or
  // text throughout (the text form); states and ROMs are binary.
  function isMovie(name, bytes) {
    const ext = (name.match(/\.([^.]+)$/) || ['', ''])[1].toLowerCase();
    if (ext === 'bk2' || ext === 'gmv') return true;
    if (bytes.length >= 15 && String.fromCharCode(...bytes.slice(0, 15)) === 'Gens Movie TEST') return true;
    return bytes.length > 0 && bytes.every((b) => b === 9 || b === 10 || b === 13 || (b >= 32 && b < 127));
  }

  function isRom(name, bytes) {
    const ext = (name.match(/\.([^.]+)$/) || ['', ''])[1].toLowerCase();
    if (ext === 'md' || ext === 'gen') return true;
    const sega = bytes.length >= 0x104 && String.fromCharCode(...bytes.slice(0x100, 0x104)) === 'SEGA';
    return ext === 'bin' && sega;
  }

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function dataUrl(bytes, type) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return `data:${type};base64,${btoa(text)}`;
  }

  // The frame shown, drawn on the canvas at the zoom chosen.
  function drawScreen() {
    const w = api.width(), h = api.height();
    const canvas = $('screen');
    if (!w || !h) return;
    const n = api.rgba();
    canvas.width = w;
    canvas.height = h;
    canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(bytesOf(n).buffer), w, h), 0, 0);
    applyZoom();
  }

  function applyZoom() {
    const canvas = $('screen');
    const zoom = $('zoom').value;
    let scale = Number(zoom);
    if (zoom === 'fit') {
      const box = canvas.parentElement.parentElement.getBoundingClientRect();
      scale = Math.max(1, Math.min((box.width - 8) / canvas.width, (window.innerHeight - 220) / canvas.height));
    }
    // A frame of interlace mode 2 holds both fields: half height each line.
    const tall = canvas.height > 300 ? 0.5 : 1;
    canvas.style.width = `${canvas.width * scale}px`;
    canvas.style.height = `${canvas.height * scale * tall}px`;
  }

  // The frame shown, as --screen's PNG, in <output id="frame-png">.
  function publishFrame() {
    const n = api.png();
    if (!n) return sayError(api.text());
    $('frame-png').textContent = dataUrl(bytesOf(n), 'image/png');
  }

  function showFrameNumber() {
    $('frame-number').textContent = page.rom && api.frameNumber() ? `frame ${api.frameNumber()}` : '';
  }

  // Opens state i (or the console at power-on: an entry with no bytes),
  // replays `frames` frames when a ROM is loaded, and shows the last.
  function openState(i, frames = 1) {
    const started = performance.now();
    stopPlaying();
    page.current = i;
    page.kit = null;
    page.tile = -1;
    const s = page.states[i];
    sayError('');
    sayWarning('');
    $('frame-png').textContent = '';
    const ok = s.powerOn ? page.rom !== null : api.open(s.name);
    if (ok && !s.powerOn && api.text()) sayWarning(api.text());
    // With a ROM the frames replayed are shown; when the replay cannot start
    // the state's own frame stays, with the reason.
    let replayed = true;
    if (ok && page.rom) {
      replayed = api.openReplay(s.powerOn ? '' : s.name, page.rom.name, page.movie ? page.movie.name : '');
      for (let n = 0; replayed && n < frames; ++n) replayed = api.step();
      if (!replayed) sayError(api.text());
    }
    s.failed = !ok || (s.powerOn && !replayed);
    listStates();
    $('replay').hidden = !page.rom;
    if (s.failed) {
      if (!ok) sayError(api.text());
      document.body.dataset.opened = String(performance.now() - started);
      return;
    }
    drawScreen();
    showFrameNumber();
    if (replayed) publishFrame();
    document.body.dataset.opened = String(performance.now() - started);
    showView(page.view);
  }

  function listStates() {
    const list = $('states');
    list.replaceChildren(...page.states.map((s, i) => {
      const li = document.createElement('li');
      li.textContent = s.powerOn ? `${s.name} (power-on)` : s.name;
      li.className = (i === page.current ? 'active ' : '') + (s.failed ? 'failed' : '');
      li.addEventListener('click', () => openState(i));
      return li;
    }));
  }

  // Files in: ROMs by their name and header, movies by theirs, the rest as
  // states (the first opened). A ROM with no state starts from power-on.
  async function takeFiles(files) {
    const states = [];
    let rom = null, movie = null;
    for (const file of files) {
      const name = fileName(file.name);
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (isRom(name, bytes)) rom = { name, bytes };
      else if (isMovie(name, bytes)) movie = { name, bytes };
      else states.push({ name, bytes });
    }
    if (rom) setRom(rom);
    if (movie) setMovie(movie);
    for (const s of states) {
      M.FS.writeFile(s.name, s.bytes);
      const known = page.states.findIndex((t) => t.name === s.name);
      if (known >= 0) page.states[known] = s; else page.states.push(s);
    }
    listStates();
    let first = states.length ? page.states.findIndex((t) => t.name === states[0].name) : page.current;
    if (first < 0 && page.rom) first = powerOnEntry();
    if (first >= 0) openState(first);
  }

  // The list's entry for the ROM's power-on, added once.
  function powerOnEntry() {
    const known = page.states.findIndex((t) => t.powerOn);
    if (known >= 0) {
      page.states[known].name = page.rom.name;
      return known;
    }
    page.states.push({ name: page.rom.name, powerOn: true });
    return page.states.length - 1;
  }

  // The movie the pads follow in a replay, or none (null).
  function setMovie(movie) {
    page.movie = movie;
    if (movie) M.FS.writeFile(movie.name, movie.bytes);
    $('movie-name').textContent = movie ? `movie: ${movie.name}` : '';
    $('movie-clear').hidden = !movie;
  }

  function setRom(rom) {
    page.rom = rom;
    M.FS.writeFile(rom.name, rom.bytes);
    const powerOn = page.states.find((t) => t.powerOn);
    if (powerOn) {
      powerOn.name = rom.name;
      listStates();
    }
    $('rom-name').textContent = `ROM: ${rom.name}`;
  }

  // The export set of the chip shown, made once per state shown.
  function kit() {
    if (page.kit) return page.kit;
    if (page.current < 0) return null;
    const folder = stem(page.states[page.current].name);
    if (!api.exportSet(folder)) {
      sayError(api.text());
      return null;
    }
    page.kit = folder;
    return folder;
  }

  function kitImage(name) {
    const folder = kit();
    const n = folder ? api.exportFile(`${folder}/${name}`) : 0;
    if (!n) return '';
    const url = URL.createObjectURL(new Blob([bytesOf(n)], { type: 'image/png' }));
    page.blobs.push(url);
    return url;
  }

  function kitText(name) {
    const folder = kit();
    const n = folder ? api.exportFile(`${folder}/${name}`) : 0;
    return n ? new TextDecoder().decode(bytesOf(n)) : '';
  }

  function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
  }

  const views = {
    screen() {},
    planes() {
      const uses = page.tile < 0 ? [] : api.tileUses(page.tile).trim().split('\n').filter(Boolean).map((l) => l.split(' ').map(Number));
      for (const canvas of document.querySelectorAll('canvas.plane')) {
        const plane = Number(canvas.dataset.plane);
        const context = drawPicture(canvas, api.plane(plane));
        if (!context) continue;
        context.fillStyle = 'rgba(255, 64, 64, 0.9)';
        for (const line of api.outline(plane).trim().split('\n').filter(Boolean)) {
          const [x0, y0, x1, y1] = line.split(' ').map(Number);
          context.fillRect(Math.min(x0, x1), Math.min(y0, y1), Math.abs(x1 - x0) || 1, Math.abs(y1 - y0) || 1);
        }
        context.strokeStyle = '#ff0';
        const cellHeight = cellLines();
        for (const [p, cx, cy] of uses)
          if (p === plane) context.strokeRect(cx * 8 + 0.5, cy * cellHeight + 0.5, 7, cellHeight - 1);
      }
    },
    sprites() {
      $('sprites-image').src = kitImage('sprites.png');
      $('outline').hidden = true;
      const text = kitText('sprites.json');
      const list = text ? JSON.parse(text) : { sprites: [] };
      $('sprite-summary').textContent = `sprite table at $${list.table?.toString(16).toUpperCase()}, ` +
        `${list.sprites.length} sprites in link order` + (list.link_loops ? ', the links loop' : '') +
        (list.link_past_table ? ', a link points past the table' : '');
      const body = $('sprite-table').tBodies[0];
      body.replaceChildren(...list.sprites.map((s) => {
        const row = document.createElement('tr');
        for (const v of [s.number, s.x, s.y, `${s.width}x${s.height}`, s.tile, s.palette, s.priority ? 'high' : 'low',
          (s.hflip ? 'H' : '') + (s.vflip ? 'V' : ''), s.link, s.fate]) cell(row, String(v));
        row.addEventListener('click', () => selectSprite(row, s, list.cell_height || 8));
        return row;
      }));
    },
    tiles() {
      const canvas = $('tiles');
      const context = drawPicture(canvas, api.tiles(Number($('tile-line').value)));
      if (context && page.tile >= 0) {
        const cellHeight = cellLines();
        context.strokeStyle = '#ff0';
        context.strokeRect((page.tile % 32) * 8 + 0.5, Math.floor(page.tile / 32) * cellHeight + 0.5, 7, cellHeight - 1);
      }
    },
    palette() {
      const grid = $('palette-grid');
      const lines = api.palette().trim().split('\n').filter(Boolean);
      grid.replaceChildren(...lines.map((line, i) => {
        const [word, colour] = line.split(' ');
        const box = document.createElement('div');
        box.style.background = colour;
        box.title = `CRAM ${i} (line ${i >> 4}, colour ${i & 15}) = $${word} ${colour}`;
        box.addEventListener('mouseenter', () => { $('palette-readout').textContent = box.title; });
        return box;
      }));
    },
    registers() {
      const body = $('register-table').tBodies[0];
      body.replaceChildren(...api.registers().trim().split('\n').filter(Boolean).map((line) => {
        const row = document.createElement('tr');
        for (const v of line.split('\t')) cell(row, v);
        return row;
      }));
    },
    info() { $('info').textContent = api.info(); },
  };

  // A cell's lines: 16 in interlace mode 2 (the sheet's second row of pixels then starts no new tile).
  function cellLines() { return api.tileAt(0, 8) === 32 ? 8 : 16; }

  // A view's picture (RGBA in the module's buffer, width w) on a canvas at 2x; its context.
  function drawPicture(canvas, w) {
    const h = api.pictureHeight();
    if (!w || !h) return null;
    canvas.width = w;
    canvas.height = h;
    canvas.style.width = `${w * 2}px`;
    canvas.style.height = `${h * 2}px`;
    const context = canvas.getContext('2d');
    context.putImageData(new ImageData(new Uint8ClampedArray(bytesOf(w * h * 4).buffer), w, h), 0, 0);
    return context;
  }

  // The picture pixel under the pointer on a canvas.
  function pixelAt(canvas, e) {
    const rect = canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - rect.left) * canvas.width / rect.width),
      Math.floor((e.clientY - rect.top) * canvas.height / rect.height)];
  }

  function selectSprite(row, s, cellHeight) {
    for (const r of row.parentElement.rows) r.classList.toggle('selected', r === row);
    const img = $('sprites-image');
    const scale = img.clientWidth / (img.naturalWidth || 1);
    const outline = $('outline');
    Object.assign(outline.style, {
      left: `${s.x * scale - 2}px`, top: `${s.y * scale - 2}px`,
      width: `${s.width * 8 * scale + 4}px`, height: `${s.height * cellHeight * scale + 4}px`,
    });
    outline.hidden = false;
  }

  function showView(name) {
    page.view = name;
    for (const b of $('tabs').children) b.classList.toggle('active', b.dataset.view === name);
    for (const v of document.querySelectorAll('.view')) v.hidden = v.id !== `view-${name}`;
    for (const url of page.blobs.splice(0)) URL.revokeObjectURL(url);
    if (page.current >= 0 && !page.states[page.current].failed) views[name]();
  }

  // A layer on or off: the frame shown drawn again, a replayed one line by line as the replay drew it.
  function toggleLayer(i) {
    page.layers ^= 1 << i;
    $('layers').querySelectorAll('input')[i].checked = (page.layers >> i) & 1;
    if (page.current < 0 || page.states[page.current].failed) return;
    stopPlaying();
    if (!api.layers(page.layers)) return sayError(api.text());
    drawScreen();
    publishFrame();
  }

  function stepFrame() {
    if (!page.rom || page.current < 0 || page.states[page.current].failed) return;
    if (!api.step()) { stopPlaying(); return sayError(api.text()); }
    page.kit = null;
    drawScreen();
    showFrameNumber();
  }

  // Play: frames at the console's rate (60 a second, 50 for PAL), stepped from the display's clock.
  function play() {
    if (page.playing) return stopPlaying();
    page.playing = true;
    $('play').textContent = 'Pause';
    let last = performance.now(), owed = 0;
    const tick = (now) => {
      if (!page.playing) return;
      owed = Math.min(owed + (now - last) / (1000 / api.frameRate()), 4);
      last = now;
      for (; owed >= 1 && page.playing; --owed) stepFrame();
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }
  function stopPlaying() {
    page.playing = false;
    $('play').textContent = 'Play';
  }

  function downloadPng() {
    if (page.current < 0) return;
    const n = api.png();
    if (n) download(bytesOf(n), `${stem(page.states[page.current].name)}.png`, 'image/png'); else sayError(api.text());
  }
  function downloadZip() {
    if (!kit()) return;
    download(bytesOf(api.exportZip()), `${page.kit}.zip`, 'application/zip');
  }

  // The controls.
  for (const name of api.colourNames().trim().split('\n')) $('colours').add(new Option(name, name));
  $('layers').replaceChildren(...LayerNames.map((name, i) => {
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = true;
    box.title = `key ${i + 1}`;
    box.addEventListener('change', () => toggleLayer(i));
    label.append(box, ` ${i + 1} ${name}`);
    return label;
  }));
  $('state-input').addEventListener('change', (e) => takeFiles([...e.target.files]));
  $('rom-input').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    if (!file) return;
    setRom({ name: fileName(file.name), bytes: new Uint8Array(await file.arrayBuffer()) });
    openState(page.current >= 0 ? page.current : powerOnEntry());
  });
  $('movie-clear').addEventListener('click', () => {
    setMovie(null);
    if (page.current >= 0) openState(page.current);
  });
  $('movie-input').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    if (!file) return;
    setMovie({ name: fileName(file.name), bytes: new Uint8Array(await file.arrayBuffer()) });
    if (page.current >= 0) openState(page.current);
  });
  $('colours').addEventListener('change', () => {
    if (!api.colours($('colours').value)) return sayError(api.text());
    if (page.current >= 0) openState(page.current);
  });
  $('zoom').addEventListener('change', applyZoom);
  window.addEventListener('resize', applyZoom);
  for (const b of $('tabs').children) b.addEventListener('click', () => showView(b.dataset.view));
  $('step').addEventListener('click', stepFrame);
  $('play').addEventListener('click', play);
  $('gif').addEventListener('click', () => {
    const n = api.gif();
    if (n) download(bytesOf(n), `${stem(page.states[page.current].name)}.gif`, 'image/gif'); else sayError(api.text());
  });
  $('download-png').addEventListener('click', downloadPng);
  $('download-zip').addEventListener('click', downloadZip);
  $('screen').addEventListener('mousemove', (e) => {
    const canvas = $('screen');
    const rect = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - rect.left) * canvas.width / rect.width);
    const y = Math.floor((e.clientY - rect.top) * canvas.height / rect.height);
    $('readout').textContent = api.readout(x, y);
  });
  for (const canvas of document.querySelectorAll('canvas.plane'))
    canvas.addEventListener('mousemove', (e) => {
      $('plane-readout').textContent = api.planeReadout(Number(canvas.dataset.plane), ...pixelAt(canvas, e));
    });
  $('tiles').addEventListener('mousemove', (e) => {
    const tile = api.tileAt(...pixelAt($('tiles'), e));
    $('tile-readout').textContent = tile < 0 ? '' : `tile ${tile} at VRAM $${(tile * 32).toString(16).toUpperCase().padStart(4, '0')}`;
  });
  $('tiles').addEventListener('click', (e) => {
    const tile = api.tileAt(...pixelAt($('tiles'), e));
    page.tile = tile;
    const uses = tile < 0 ? 0 : api.tileUses(tile).trim().split('\n').filter(Boolean).length;
    $('tile-uses').textContent = tile < 0 ? '' : `tile ${tile}: used by ${uses} cell${uses === 1 ? '' : 's'} of the planes`;
    views.tiles();
  });
  $('tile-line').addEventListener('change', () => views.tiles());
  $('screen').addEventListener('mouseleave', () => { $('readout').textContent = ''; });
  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    takeFiles([...e.dataTransfer.files]);
  });
  // Keys as in the explorer: 1-9 layers, n step, s frame PNG, e export set, + and - zoom; space plays.
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.altKey || e.metaKey || e.target.tagName === 'INPUT' || e.target.tagName === 'SELECT') return;
    const zooms = [...$('zoom').options].map((o) => o.value);
    if (e.key >= '1' && e.key <= '9') toggleLayer(Number(e.key) - 1);
    else if (e.key === 'n') stepFrame();
    else if (e.key === ' ') { e.preventDefault(); if (page.rom) play(); }
    else if (e.key === 's') downloadPng();
    else if (e.key === 'e') downloadZip();
    else if (e.key === '+' || e.key === '=' || e.key === '-') {
      const at = zooms.indexOf($('zoom').value);
      $('zoom').value = zooms[Math.max(0, Math.min(zooms.length - 1, at + (e.key === '-' ? -1 : 1)))];
      applyZoom();
    } else return;
  });

  // Links: ?state=URL[&rom=URL][&input=URL][&frames=N][&colours=NAME], relative to the page;
  // a ROM without a state starts from power-on.
  async function fetchFile(url) {
    const name = fileName(decodeURIComponent(new URL(url, location.href).pathname));
    const response = await fetch(url).catch(() => null);
    if (!response || !response.ok) return { name, error: `vistrel: ${name}: No such file or directory` };
    return { name, bytes: new Uint8Array(await response.arrayBuffer()) };
  }
  const query = new URLSearchParams(location.search);
  // For measures: the still frame drawn `times` times, and `times` replayed
  // frames stepped (drawn as Play draws them); milliseconds a frame. publish
  // puts the frame shown in <output id="frame-png">.
  window.vistrel = {
    bench: (times) => api.bench(times),
    publish: publishFrame,
    replayBench: (times) => {
      const start = performance.now();
      for (let i = 0; i < times; ++i) stepFrame();
      return (performance.now() - start) / times;
    },
  };
  if (query.get('colours')) {
    if (!api.colours(query.get('colours'))) sayError(api.text()); else $('colours').value = query.get('colours');
  }
  if (query.get('rom') && !$('error').textContent) {
    const rom = await fetchFile(query.get('rom'));
    if (rom.error) sayError(rom.error); else setRom(rom);
  }
  if (query.get('input') && !$('error').textContent) {
    const movie = await fetchFile(query.get('input'));
    if (movie.error) sayError(movie.error); else setMovie(movie);
  }
  const frames = Math.max(1, Number.parseInt(query.get('frames') || '1', 10) || 1);
  if (query.get('state') && !$('error').textContent) {
    const state = await fetchFile(query.get('state'));
    if (state.error) {
      sayError(state.error);
    } else {
      M.FS.writeFile(state.name, state.bytes);
      page.states.push(state);
      openState(page.states.length - 1, frames);
    }
  } else if (page.rom && !$('error').textContent) {
    openState(powerOnEntry(), frames);
  }
  document.body.dataset.ready = '1';
})();
