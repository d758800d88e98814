// Runs scenarios through panelhost and opens each report in headless Chromium,
// driven through the DevTools protocol over a pipe (no browser download, no
// package), and checks what a reader gets:
//   - every image decodes, at the size of the PNG file its step links to;
//   - the audio element's duration is the WAV's length (and a silent or
//     missing capture has no player);
//   - the page requests nothing but itself, links only files beside it, and
//     names no absolute path;
//   - the summary's counts are the run's: expectations from the scenario file
//     and the exit code, steps and passes from the scenario file, sounds from
//     the WAV, service calls from trace.txt;
//   - a failed expectation is marked in the page;
//   - every text keeps its blanks as the page renders it: each expectation
//     reads as its scenario line, a false one's "got" as panelhost printed
//     it, and each text a true `text` expectation names is what the text
//     elements beside it show;
//   - every scenario line that made service calls (by trace.txt) is linked
//     from its step, and each link lands on that line's rows of the trace;
//   - no console error or uncaught exception;
//   - lang, alt text, and text contrast of at least 4.5:1.
//
//   node demo_reports_test.js --out DIR --modules DIR --chromium PATH
//        --scenario FILE:EXIT:FAILED ... -- COMMAND THAT RUNS panelhost.exe...
'use strict';

const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');

const quietLevel = 64;        // the capture's own quiet: a WAV no louder is silent
const onsetThreshold = 1000;  // a sound starts above this after 50 ms below it

function readArguments(argv) {
    const options = { scenarios: [], launcher: [] };
    for (let i = 0; i < argv.length; ++i) {
        const argument = argv[i];
        if (argument === '--') {
            options.launcher = argv.slice(i + 1);
            break;
        }
        const value = argv[++i];
        if (argument === '--out') options.out = value;
        else if (argument === '--modules') options.modules = value;
        else if (argument === '--chromium') options.chromium = value;
        else if (argument === '--scenario') {
            const match = /^(.+):(\d+):(\d+)$/.exec(value);
            if (!match) throw new Error('--scenario FILE:EXIT:FAILED, got ' + value);
            options.scenarios.push({ file: match[1], exitCode: Number(match[2]), failed: Number(match[3]) });
        } else throw new Error('unknown argument ' + argument);
    }
    if (!options.out || !options.modules || !options.chromium || !options.launcher.length || !options.scenarios.length)
        throw new Error('usage: --out DIR --modules DIR --chromium PATH --scenario FILE:EXIT:FAILED... -- COMMAND...');
    return options;
}

// What the scenario file itself says the run will count.
function scenarioCounts(file) {
    const headings = new Set(['title', 'gauge', 'panel', 'rate', 'name']);
    let steps = 0, passes = 0, expectations = 0;
    for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
        const line = raw.trim();
        if (!line || line.startsWith('#')) continue;
        const words = line.split(/\s+/);
        const keyword = words[0].toLowerCase();
        if (headings.has(keyword)) continue;
        ++steps;
        if (keyword === 'passes') passes += Number(words[1]);
        if (keyword === 'expect') ++expectations;
    }
    return { steps, passes, expectations };
}

// A RIFF/WAVE file's 16-bit PCM samples, walked chunk by chunk.
function readWave(file) {
    const bytes = fs.readFileSync(file);
    if (bytes.toString('latin1', 0, 4) !== 'RIFF' || bytes.toString('latin1', 8, 12) !== 'WAVE')
        throw new Error(file + ' is not a WAV file');
    let at = 12, format = null;
    while (at + 8 <= bytes.length) {
        const tag = bytes.toString('latin1', at, at + 4);
        const size = bytes.readUInt32LE(at + 4);
        if (tag === 'fmt ') {
            format = { channels: bytes.readUInt16LE(at + 10), rate: bytes.readUInt32LE(at + 12),
                       bits: bytes.readUInt16LE(at + 22) };
        } else if (tag === 'data' && format) {
            if (format.bits !== 16) throw new Error(file + ': not 16-bit');
            const samples = new Int16Array(Math.floor(Math.min(size, bytes.length - at - 8) / 2));
            for (let i = 0; i < samples.length; ++i) samples[i] = bytes.readInt16LE(at + 8 + 2 * i);
            return { rate: format.rate, channels: format.channels, samples,
                     seconds: samples.length / format.channels / format.rate };
        }
        at += 8 + size + (size & 1);
    }
    throw new Error(file + ': no data chunk');
}

function countOnsets(wave) {
    let quiet = wave.rate, onsets = 0;
    for (let i = 0; i < wave.samples.length; i += wave.channels) {
        if (Math.abs(wave.samples[i]) <= onsetThreshold) { ++quiet; continue; }
        if (quiet >= wave.rate / 20) ++onsets;
        quiet = 0;
    }
    return onsets;
}

function pngSize(file) {
    const bytes = fs.readFileSync(file);
    if (bytes.toString('latin1', 12, 16) !== 'IHDR') throw new Error(file + ' is not a PNG');
    return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

// Chromium with its DevTools protocol on file descriptors 3 (to it) and 4 (from it).
class Browser {
    constructor(executable, profile) {
        this.process = spawn(executable, [
            '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
            '--mute-audio', '--remote-debugging-pipe', '--user-data-dir=' + profile, 'about:blank'],
            { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
        this.stderr = '';
        this.process.stderr.on('data', (data) => { this.stderr = (this.stderr + data).slice(-4000); });
        this.nextId = 1;
        this.waiting = new Map();
        this.listeners = [];
        let buffered = '';
        this.process.stdio[4].on('data', (data) => {
            buffered += data.toString('utf8');
            let end;
            while ((end = buffered.indexOf('\0')) >= 0) {
                const message = JSON.parse(buffered.slice(0, end));
                buffered = buffered.slice(end + 1);
                if (message.id !== undefined && this.waiting.has(message.id)) {
                    const { resolve, reject } = this.waiting.get(message.id);
                    this.waiting.delete(message.id);
                    if (message.error) reject(new Error(JSON.stringify(message.error)));
                    else resolve(message.result);
                } else if (message.method) {
                    for (const listener of this.listeners) listener(message);
                }
            }
        });
        this.exited = new Promise((resolve) => this.process.on('exit', resolve));
    }

    send(method, params = {}, sessionId = undefined) {
        const id = this.nextId++;
        const message = { id, method, params };
        if (sessionId) message.sessionId = sessionId;
        return new Promise((resolve, reject) => {
            this.waiting.set(id, { resolve, reject });
            this.process.stdio[3].write(JSON.stringify(message) + '\0');
        });
    }

    on(listener) { this.listeners.push(listener); }

    async close() {
        if (this.process.exitCode !== null || this.process.signalCode !== null) return;
        this.send('Browser.close').catch(() => {});
        const closed = await Promise.race([this.exited.then(() => true), delay(5000).then(() => false)]);
        if (!closed) {
            this.process.kill('SIGKILL');
            await this.exited;
        }
    }
}

function delay(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

function withTimeout(promise, ms, what) {
    return Promise.race([promise, delay(ms).then(() => { throw new Error('timed out: ' + what); })]);
}

// Runs in the page: what the checks need to know of it.
const pageFacts = async () => {
    const images = [];
    for (const image of document.images) {
        let decoded = true;
        try { await image.decode(); } catch (error) { decoded = false; }
        const link = image.closest('section') && image.closest('section').querySelector('a[href$=".png"]');
        images.push({ decoded, naturalWidth: image.naturalWidth, naturalHeight: image.naturalHeight,
                      alt: image.getAttribute('alt') || '', file: link ? link.getAttribute('href') : null });
    }
    const audio = document.querySelector('audio');
    let duration = null;
    if (audio) {
        if (audio.readyState < 1)
            await new Promise((resolve) => {
                audio.addEventListener('loadedmetadata', resolve, { once: true });
                audio.addEventListener('error', resolve, { once: true });
            });
        duration = audio.duration;
    }
    const counts = {};
    for (const element of document.querySelectorAll('[data-count]'))
        counts[element.getAttribute('data-count')] = Number(element.textContent);

    // Text contrast: every element with text of its own, against the first
    // background behind it that is not transparent.
    const channels = (colour) => (colour.match(/[\d.]+/g) || []).map(Number);
    const luminance = ([r, g, b]) => {
        const linear = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    const lowContrast = [];
    for (const element of document.body.querySelectorAll('*')) {
        if (element.closest('svg') || element.tagName === 'SCRIPT' || element.tagName === 'STYLE') continue;
        const ownText = [...element.childNodes].some((node) => node.nodeType === 3 && node.textContent.trim());
        if (!ownText || !element.getClientRects().length) continue;
        let background = null;
        for (let at = element; at && !background; at = at.parentElement) {
            const colour = channels(getComputedStyle(at).backgroundColor);
            if (colour.length === 3 || (colour.length === 4 && colour[3] > 0)) background = colour;
        }
        const text = luminance(channels(getComputedStyle(element).color));
        const behind = luminance(background || [255, 255, 255]);
        const ratio = (Math.max(text, behind) + 0.05) / (Math.min(text, behind) + 0.05);
        if (ratio < 4.5) lowContrast.push(element.tagName + ' "' + element.textContent.trim().slice(0, 40) + '" ' +
                                          ratio.toFixed(2) + ':1');
    }
    const links = [...document.querySelectorAll('[href]')].map((element) => element.getAttribute('href'));
    const markedFailed = document.querySelectorAll('.expectations .failed').length;
    // Each link from a step to its service calls, and the heading of the trace rows it lands on.
    const traceLinks = [...document.querySelectorAll('section.step a[href^="#trace-line-"]')].map((link) => {
        const target = document.getElementById(link.getAttribute('href').slice(1));
        const heading = target && target.querySelector('th');
        return { text: link.textContent, href: link.getAttribute('href'), lands: heading ? heading.textContent : null };
    });
    // Each expectation as the page renders it, with the texts of the snapshot it stands beside, by element.
    const expectations = [...document.querySelectorAll('.expectations li[id^="expect-line-"]')].map((item) => {
        const section = item.closest('section');
        const table = section && [...section.querySelectorAll('table')]
            .find((candidate) => candidate.caption && candidate.caption.textContent === 'text elements');
        const shown = {};
        let gauge = '';
        for (const row of table ? [...table.rows].slice(1) : []) {
            if (row.cells[0].innerText) gauge = row.cells[0].innerText;
            const text = row.cells[2].querySelector('code');
            if (text) shown[gauge + ' ' + row.cells[1].innerText] = text.innerText;
        }
        const written = item.querySelector('code');
        return { line: Number(item.id.slice('expect-line-'.length)), met: item.classList.contains('met'),
                 written: written ? written.innerText : null, says: item.innerText,
                 besideSnapshot: !!(section && section.querySelector('img')), hasTexts: !!table, shown };
    });
    // The page holds itself to a policy, and its own script runs under it: a
    // mark of the timeline moves the player there.
    const policyMeta = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
    let seekMoved = null;
    const marks = [...document.querySelectorAll('[data-seek]')]
        .filter((mark) => parseFloat(mark.getAttribute('data-seek')) > 0.05);
    if (audio && marks.length && Number.isFinite(duration)) {
        const to = Math.min(parseFloat(marks[0].getAttribute('data-seek')), duration);
        audio.currentTime = 0;
        marks[0].dispatchEvent(new MouseEvent('click', { bubbles: true }));
        seekMoved = Math.abs(audio.currentTime - to) < 0.05;
    }
    // A script that is not the page's own, as a slip of the escaping would let in, does not run.
    window.injectedScriptRan = false;
    const injected = document.createElement('script');
    injected.textContent = 'window.injectedScriptRan = true;';
    document.body.appendChild(injected);
    const injectedScriptRan = window.injectedScriptRan;
    injected.remove();
    return { policy: policyMeta ? policyMeta.getAttribute('content') : null, seekMoved, injectedScriptRan,
             images, hasAudio: !!audio, markedFailed, duration, counts, lowContrast, links, traceLinks, expectations,
             lang: document.documentElement.getAttribute('lang'), html: document.documentElement.outerHTML,
             says: document.body.innerText };
};

async function checkReport(browser, run, problems) {
    const fail = (what) => problems.push(run.name + ': ' + what);
    const target = await browser.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
    const reportUrl = pathToFileURL(path.join(run.out, 'report.html')).href;
    const requests = [], consoleErrors = [];
    let loaded;
    const loadFired = new Promise((resolve) => { loaded = resolve; });
    browser.on((message) => {
        if (message.sessionId !== sessionId) return;
        const params = message.params;
        if (message.method === 'Network.requestWillBeSent') requests.push(params.request.url);
        if (message.method === 'Runtime.consoleAPICalled' && (params.type === 'error' || params.type === 'assert'))
            consoleErrors.push(params.args.map((arg) => arg.value || arg.description).join(' '));
        if (message.method === 'Runtime.exceptionThrown')
            consoleErrors.push(params.exceptionDetails.exception ? params.exceptionDetails.exception.description
                                                                 : params.exceptionDetails.text);
        if (message.method === 'Log.entryAdded' && params.entry.level === 'error') consoleErrors.push(params.entry.text);
        if (message.method === 'Page.loadEventFired') loaded();
    });
    for (const domain of ['Page', 'Runtime', 'Network', 'Log']) await browser.send(domain + '.enable', {}, sessionId);
    await browser.send('Page.navigate', { url: reportUrl }, sessionId);
    await withTimeout(loadFired, 30000, 'loading ' + reportUrl);
    const evaluated = await browser.send('Runtime.evaluate',
        { expression: '(' + pageFacts.toString() + ')()', awaitPromise: true, returnByValue: true }, sessionId);
    if (evaluated.exceptionDetails) throw new Error('page facts: ' + JSON.stringify(evaluated.exceptionDetails));
    const facts = evaluated.result.value;
    await delay(200);  // late console messages
    await browser.send('Target.closeTarget', { targetId: target.targetId });

    // Images.
    const snapshots = fs.readdirSync(run.out).filter((name) => name.endsWith('.png')).sort();
    if (facts.images.length !== snapshots.length)
        fail(facts.images.length + ' images in the page, ' + snapshots.length + ' PNG files beside it');
    for (const image of facts.images) {
        if (!image.decoded) fail('an image does not decode: ' + image.file);
        if (!image.file || !fs.existsSync(path.join(run.out, image.file))) { fail('an image links no PNG file'); continue; }
        const size = pngSize(path.join(run.out, image.file));
        if (image.naturalWidth !== size.width || image.naturalHeight !== size.height)
            fail(image.file + ' decodes at ' + image.naturalWidth + ' x ' + image.naturalHeight + ', the file is ' +
                 size.width + ' x ' + size.height);
        if (!image.alt.trim()) fail(image.file + ' has no alt text');
    }

    // Sound.
    const wavFile = path.join(run.out, 'sound.wav');
    const wave = fs.existsSync(wavFile) ? readWave(wavFile) : null;
    const silent = !wave || wave.samples.every((sample) => Math.abs(sample) <= quietLevel);
    if (silent && facts.hasAudio) fail('an audio player for ' + (wave ? 'a silent capture' : 'no capture'));
    if (wave && silent && !/\bsilent\b/.test(facts.says)) fail('a silent capture is not called silent');
    if (!silent) {
        if (!facts.hasAudio) fail('no audio player for the captured sound');
        else if (!(Math.abs(facts.duration - wave.seconds) < 0.001))
            fail('the audio element lasts ' + facts.duration + ' s, the WAV ' + wave.seconds + ' s');
    }

    // Nothing from outside, no absolute paths.
    for (const url of requests)
        if (url !== reportUrl && !url.startsWith('data:')) fail('the page requested ' + url);
    for (const link of facts.links) {
        if (link.startsWith('#') || link.startsWith('data:')) continue;
        if (/^[a-z]+:|^\/|\\/i.test(link) || link.includes('..')) fail('a link that is not a file beside it: ' + link);
        else if (!fs.existsSync(path.join(run.out, link))) fail('a link to a file that is not there: ' + link);
    }
    for (const absolute of [path.resolve(run.out), path.resolve(__dirname, '..', '..')])
        if (absolute.length > 1 && facts.html.includes(absolute)) fail('the page names the path ' + absolute);

    // The summary's counts.
    const fromFile = scenarioCounts(run.file);
    const expected = {
        'expectations-met': fromFile.expectations - run.failed,
        'expectations-failed': run.failed,
        'steps': fromFile.steps,
        'passes': fromFile.passes,
        'sounds-played': wave ? countOnsets(wave) : 0,
        'service-calls': fs.readFileSync(path.join(run.out, 'trace.txt'), 'utf8').split('\n').filter(Boolean).length,
    };
    for (const [key, value] of Object.entries(expected))
        if (facts.counts[key] !== value) fail('the summary says ' + key + ' ' + facts.counts[key] + ', the run ' + value);

    // Every scenario line that made service calls (by trace.txt) is linked from
    // its step, and each link lands on the trace rows of that line.
    const tracedLines = new Set();
    for (const line of fs.readFileSync(path.join(run.out, 'trace.txt'), 'utf8').split('\n')) {
        const match = /^line (\d+), /.exec(line);
        if (match) tracedLines.add(Number(match[1]));
    }
    const linkedLines = new Set();
    for (const link of facts.traceLinks) {
        const line = Number((/^line (\d+)$/.exec(link.text) || [])[1]);
        if (!line || link.href !== '#trace-line-' + line) { fail('a trace link reads ' + link.text + ' but goes to ' + link.href); continue; }
        linkedLines.add(line);
        if (!link.lands || !link.lands.startsWith('line ' + line + ','))
            fail('the link to line ' + line + ' lands on ' + JSON.stringify(link.lands));
    }
    for (const line of tracedLines)
        if (!linkedLines.has(line)) fail('line ' + line + ' made service calls, but no step links to them');
    for (const line of linkedLines)
        if (!tracedLines.has(line)) fail('a step links to the calls of line ' + line + ', which made none');

    // Texts blank for blank: "  0" is not " 0", nor "TRIM    0%" "TRIM 0%".
    const printed = run.stderr.replace(/\r/g, '').split('\n');
    fs.readFileSync(run.file, 'utf8').split('\n').forEach((raw, index) => {
        const line = index + 1, source = raw.trim();
        if (!/^expect\s/i.test(source)) return;
        const what = source.slice('expect'.length).trim();
        const item = facts.expectations.find((candidate) => candidate.line === line);
        if (!item) { fail('the expectation of line ' + line + ' is not in the page'); return; }
        if (item.written !== 'expect ' + what)
            fail('line ' + line + ' reads ' + JSON.stringify(item.written) + ', the scenario ' + JSON.stringify(source));
        if (!item.met) {
            const marker = ':' + line + ': expected ' + what + ', got ';
            const said = printed.find((text) => text.includes(marker));
            const got = said && said.slice(said.indexOf(marker) + marker.length);
            if (!got) fail('panelhost did not print the false expectation of line ' + line);
            else if (!item.says.includes(', got ' + got + ' (line ' + line + ')'))
                fail('line ' + line + ' reads ' + JSON.stringify(item.says) + ', panelhost printed got ' + JSON.stringify(got));
        }
        const text = /^(\S+)\s+(\d+)\s+text\s+"(.*)"$/i.exec(what);
        if (!item.met || !text || !item.besideSnapshot) return;
        const element = text[1] + ' ' + text[2];
        if (!item.hasTexts) fail('the snapshot beside line ' + line + ' lists no text elements');
        else if (element in item.shown && item.shown[element] !== '"' + text[3] + '"')
            fail(element + ' reads ' + JSON.stringify(item.shown[element]) + ' beside line ' + line + ', which holds for "' +
                 text[3] + '"');
        else if (!(element in item.shown) && text[3] !== '')
            fail(element + ' is not among the text elements beside line ' + line);
    });

    if (!facts.policy || !facts.policy.includes("default-src 'none'"))
        fail('no Content-Security-Policy that allows nothing by default: ' + facts.policy);
    if (facts.injectedScriptRan) fail('a script that is not the page\'s own ran');
    if (facts.seekMoved === false) fail('a click on a mark of the timeline did not move the player');
    // The one refusal the policy should have made: the script put in above.
    let refusals = 0;
    for (const error of consoleErrors)
        if (!(/Content Security Policy/.test(error) && ++refusals === 1)) fail('console error: ' + error);
    if (facts.lang !== 'en') fail('no lang="en" on the page');
    for (const low of facts.lowContrast.slice(0, 5)) fail('text contrast below 4.5:1: ' + low);
    if (facts.markedFailed !== run.failed)
        fail(facts.markedFailed + ' expectations marked failed, ' + run.failed + ' failed');
    return expected;
}

async function main() {
    const options = readArguments(process.argv.slice(2));
    fs.mkdirSync(options.out, { recursive: true });
    const problems = [];
    const runs = [];
    for (const scenario of options.scenarios) {
        const name = path.basename(scenario.file, '.txt');
        const out = path.join(options.out, name);
        fs.rmSync(out, { recursive: true, force: true });
        const [command, ...rest] = options.launcher;
        const result = spawnSync(command, [...rest, 'run', scenario.file, '--modules', options.modules, '--out', out],
                                 { encoding: 'utf8', timeout: 180000 });
        if (result.status !== scenario.exitCode) {
            problems.push(name + ': panelhost run exited ' + result.status + ', expected ' + scenario.exitCode + '\n' +
                          result.stdout + result.stderr);
            continue;
        }
        runs.push({ name, out, file: scenario.file, failed: scenario.failed, stderr: result.stderr || '' });
    }

    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'report-browser-'));
    const browser = new Browser(options.chromium, profile);
    try {
        await withTimeout(browser.send('Browser.getVersion'), 30000, 'starting ' + options.chromium);
        for (const run of runs) {
            const before = problems.length;
            const counts = await checkReport(browser, run, problems);
            console.log((problems.length === before ? 'ok    ' : 'FAILED') + ' ' + run.name + '/report.html: ' +
                        Object.entries(counts).map(([key, value]) => key + ' ' + value).join(', '));
        }
    } catch (error) {
        problems.push(String(error.stack || error) + '\nChromium said:\n' + browser.stderr);
    } finally {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
    for (const problem of problems) console.log('  ' + problem);
    console.log(problems.length ? problems.length + ' problems' : 'all ' + runs.length + ' reports read as they should');
    process.exit(problems.length ? 1 : 0);
}

// The browser's driver serves the diff report's check too (tests/diff).
module.exports = { Browser, delay, withTimeout };

if (require.main === module)
    main().catch((error) => {
        console.error(error);
        process.exit(1);
    });
