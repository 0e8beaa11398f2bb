// Times the page's pictures (bench/web.sh starts the server): for each thread count a page
// of its own, warmed up by a few pictures (the engine compiles the hot code on its second
// tier only after it ran a while), then RUNS new views per case, one right after the other
// and, for resolution 350 at 20/12 again, each after 0.3 s at rest. Two views take turns
// (w = 0 and w = 1/128), so that every picture is a new one. Then the lit picture at
// resolution 350 on 1280 x 720: a drag of the mouse, a few pixels a step, each step's quick
// picture (640 x 360, one ray a pixel) from the body the worker keeps, and the whole picture
// once the button is let go.
//
//   node bench/web_bench.js URL RUNS THREADS...
'use strict';
const {chromium} = require('playwright-core');

const [url, runsText, ...threadList] = process.argv.slice(2);
const runs = Number(runsText);
// [resolution, inskin, outskin, ms at rest before each view]: at rest, as after a key pressed
// a while after the last picture, the team's threads have gone to sleep.
const cases = [[100, 20, 12, 0], [350, 20, 12, 0], [350, 200, 150, 0], [350, 20, 12, 300]];
const viewOf = (gr, inner, outer, w) =>
    `x=-1.5 y=-1.5 z=-1.5 w=${w} seite=3 orx=1 ory=1 orz=1 inskin=${inner} outskin=${outer} ` +
    `gr=${gr} set=minus axes=ar,ai,br precision=fix13 size=640x480`;
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
const litView = (inner, outer) =>
    viewOf(350, inner, outer, 0).replace('size=640x480', 'size=1280x720') +
    ' turn=45,35.26 lens=ortho colour=count background=gradient';

async function litTurns(page, inner, outer) {
  await picture(page, litView(inner, outer));
  const box = await page.locator('#canvas').boundingBox();
  const x0 = Math.round(box.x + 20), y0 = Math.round(box.y + 20);
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  const quick = [], quickWhole = [], whole = [];
  for (let i = 1; i <= runs; ++i) {
    const n = await page.evaluate(() => fourd.state().turns);
    await page.mouse.move(x0 + 4 * i, y0);
    await page.waitForFunction((k) => fourd.state().turns > k, n, {timeout: 120000, polling: 1});
    const s = await page.evaluate(() => fourd.state());
    quick.push(s.lastTurnMs);
    quickWhole.push(s.lastTurnWallMs);
  }
  const n = await page.evaluate(() => fourd.state().pictures);
  await page.mouse.up();
  await page.waitForFunction((k) => fourd.state().pictures > k && !fourd.state().busy, n,
                             {timeout: 120000, polling: 1});
  whole.push((await page.evaluate(() => fourd.state())).lastMs);
  return {quick: median(quick), quickWhole: median(quickWhole), whole: whole[0],
          bodies: (await page.evaluate(() => fourd.state())).bodies};
}

async function picture(page, text) {
  const n = await page.evaluate(() => fourd.state().pictures);
  await page.evaluate((t) => fourd.go(t), text);
  await page.waitForFunction((k) => fourd.state().pictures > k && !fourd.state().busy, n,
                             {timeout: 120000, polling: 1});
  return page.evaluate(() => fourd.state());
}

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.FOURD_CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--disable-quic', '--no-first-run'],
  });
  console.log('threads  resolution  thresholds  walk (worker)  view to canvas');
  for (const threads of threadList) {
    const page = await browser.newPage();
    await page.goto(url + '?threads=' + threads);
    await page.waitForFunction(() => self.fourd && fourd.state().pictures > 0, null, {timeout: 120000});
    const first = await page.evaluate(() => fourd.state().firstMs);
    console.log(`${String(threads).padStart(7)}  the page opened to its first picture (typical, growing): ${first.toFixed(0)} ms`);
    for (let i = 0; i < 10; ++i) await picture(page, viewOf(350, 20, 12, i % 2 ? 0 : 0.0078125));
    for (const [gr, inner, outer, idle] of cases) {
      const walk = [], whole = [];
      for (let i = 0; i < runs; ++i) {
        if (idle) await new Promise((r) => setTimeout(r, idle));
        const s = await picture(page, viewOf(gr, inner, outer, i % 2 ? 0 : 0.0078125));
        walk.push(s.lastMs);
        whole.push(s.lastWallMs);
      }
      console.log(`${String(threads).padStart(7)}  ${String(gr).padStart(10)}  ${(inner + '/' + outer).padStart(10)}` +
                  `  ${median(walk).toFixed(1).padStart(10)} ms  ${median(whole).toFixed(1).padStart(11)} ms` +
                  (idle ? `  (each after ${idle / 1000} s at rest)` : ''));
    }
    for (const [inner, outer] of [[20, 12], [200, 150]]) {
      const t = await litTurns(page, inner, outer);
      console.log(`${String(threads).padStart(7)}  lit turn, 350, ${inner}/${outer}, 1280 x 720: quick picture ` +
                  `${t.quick.toFixed(1)} ms (to the canvas ${t.quickWhole.toFixed(1)} ms), whole picture at rest ` +
                  `${t.whole.toFixed(0)} ms; bodies computed: ${t.bodies}`);
    }
    await page.close();
  }
  await browser.close();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
