// Runs panelhost diff on two builds that differ over a full sweep and opens
// its report in headless Chromium, through the driver of the run reports'
// check (tests/report_in_browser), and checks what a reader sees of each plot:
//   - every track drawn: both builds' value lines, their colour and
//     visibility strips and the marks of the differing inputs, each with a
//     size on the page and inside its plot;
//   - the axes named, in the variable's units, and no two of the plot's
//     words drawn over each other;
//   - no console error or uncaught exception.
//
//   node diff_report_in_browser.js --chromium PATH --out DIR --old OLD.gau --new NEW.gau --vary ID=FROM..TO
//        -- COMMAND THAT RUNS panelhost.exe...
'use strict';

const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { Browser, delay, withTimeout } = require('../report_in_browser/demo_reports_test.js');

// Runs in the page.
const plotFacts = () => [...document.querySelectorAll('svg')].map((svg) => {
    const plot = svg.getBoundingClientRect();
    const box = (element) => {
        const r = element.getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const inside = (r) => r.left >= plot.left - 1 && r.right <= plot.right + 1 && r.top >= plot.top - 1 &&
                          r.bottom <= plot.bottom + 1;
    const tracks = {};
    for (const [name, selector] of [['old line', 'path.track.before'], ['new line', 'path.track.after'],
                                    ['old strips', 'path.strip.old'], ['new strips', 'path.strip.new'],
                                    ['marks', 'path.marks']]) {
        const found = [...svg.querySelectorAll(selector)].map(box);
        tracks[name] = { count: found.length, drawn: found.every((r) => (r.width > 0 || r.height > 0) && inside(r)) };
    }
    const words = [...svg.querySelectorAll('text')].map((text) => ({ says: text.textContent, ...box(text) }));
    const overlaps = [];
    for (let i = 0; i < words.length; ++i)
        for (let j = i + 1; j < words.length; ++j) {
            const a = words[i], b = words[j];
            if (a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1)
                overlaps.push('"' + a.says + '" and "' + b.says + '"');
        }
    const summary = document.querySelector('.summary strong');
    const differing = summary ? !/^0 of /.test(summary.textContent) : true;
    return { label: svg.getAttribute('aria-label'), differing, tracks, words: words.map((w) => w.says), overlaps,
             outside: words.filter((w) => !inside(w)).map((w) => w.says) };
});

async function main() {
    const all = process.argv.slice(2);
    const split = all.indexOf('--');
    const argv = split >= 0 ? all.slice(0, split) : all;
    const launcher = split >= 0 ? all.slice(split + 1) : [];
    const option = (name) => { const at = argv.indexOf(name); return at >= 0 ? argv[at + 1] : undefined; };
    const chromium = option('--chromium'), out = option('--out');
    if (!chromium || !out || !option('--old') || !option('--new') || !option('--vary') || !launcher.length)
        throw new Error('usage: --chromium PATH --out DIR --old OLD --new NEW --vary RANGE -- COMMAND...');
    fs.rmSync(out, { recursive: true, force: true });
    const [command, ...rest] = launcher;
    const run = spawnSync(command, [...rest, 'diff', option('--old'), option('--new'), '--vary', option('--vary'),
                                    '--out', out], { encoding: 'utf8', timeout: 180000 });
    // Exit 6: an input differs, as the two builds are meant to.
    if (run.status !== 6) {
        console.log('panelhost diff exited ' + run.status + ', expected 6\n' + run.stdout + run.stderr);
        process.exit(1);
    }
    const report = path.join(out, 'report.html');
    const problems = [];
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'diff-report-browser-'));
    const browser = new Browser(chromium, profile);
    try {
        await withTimeout(browser.send('Browser.getVersion'), 30000, 'starting ' + chromium);
        const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
        const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
        const errors = [];
        browser.on((message) => {
            if (message.sessionId !== sessionId) return;
            if (message.method === 'Runtime.exceptionThrown') errors.push(message.params.exceptionDetails.text);
            if (message.method === 'Runtime.consoleAPICalled' && message.params.type === 'error')
                errors.push(message.params.args.map((a) => a.value).join(' '));
            if (message.method === 'Log.entryAdded' && message.params.entry.level === 'error')
                errors.push(message.params.entry.text);
        });
        for (const domain of ['Page', 'Runtime', 'Log']) await browser.send(domain + '.enable', {}, sessionId);
        await browser.send('Emulation.setDeviceMetricsOverride',
                           { width: 1000, height: 800, deviceScaleFactor: 1, mobile: false }, sessionId);
        const loaded = new Promise((resolve) => browser.on((m) => {
            if (m.sessionId === sessionId && m.method === 'Page.loadEventFired') resolve();
        }));
        await browser.send('Page.navigate', { url: pathToFileURL(path.resolve(report)).href }, sessionId);
        await withTimeout(loaded, 30000, 'loading ' + report);
        await delay(200);
        const result = await browser.send('Runtime.evaluate',
                                          { expression: '(' + plotFacts.toString() + ')()', returnByValue: true },
                                          sessionId);
        const plots = result.result.value;
        if (!plots || !plots.length) problems.push('no plot in the page');
        for (const plot of plots || []) {
            for (const [name, track] of Object.entries(plot.tracks))
                if ((name !== 'marks' || plot.differing) && (!track.count || !track.drawn)) problems.push(plot.label + ': the ' + name + ' are not drawn inside the plot');
            for (const words of ['colour, old', 'colour, new', 'shown, old', 'shown, new', 'differs'])
                if (!plot.words.includes(words)) problems.push(plot.label + ': no track named "' + words + '"');
            if (!plot.words.some((w) => /^variable \d+, in the simulator's units for it$/.test(w)))
                problems.push(plot.label + ': the varied variable\'s axis is not named');
            if (!plot.words.some((w) => / shows/.test(w))) problems.push(plot.label + ': the value axis is not named');
            for (const overlap of plot.overlaps) problems.push(plot.label + ': drawn over each other: ' + overlap);
            for (const words of plot.outside) problems.push(plot.label + ': outside the plot: "' + words + '"');
        }
        for (const error of errors) problems.push('the page said: ' + error);
    } catch (error) {
        problems.push(String(error.stack || error) + '\nChromium said:\n' + browser.stderr);
    } finally {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
    for (const problem of problems) console.log('  ' + problem);
    console.log(problems.length ? problems.length + ' problems' : 'the diff report\'s plots read as they should');
    process.exit(problems.length ? 1 : 0);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
