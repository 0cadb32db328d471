// A 600x400 table of three text columns painted into a 32-bit buffer: the
// time of a repaint after a one-row scroll must not grow with the rows, and
// stepping the selection through 10,000 rows with Down.

#include "lib1/plat/TimerManager.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/wvw/WTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

  struct Rows : wvw::WTable::Callback {
    // The text is built in a member buffer, so the returned pointer holds a cell's text only until
    // the next call.
    const char* getCellText(wvw::WTable*, int row, int column) override {
      snprintf(text, sizeof(text), "row %d, column %d", row, column);
      return text;
    }
    char text[64];
  };

  // The order of the members matters: timers and callback are constructed before table and
  // destroyed after it, and table is given the address of callback.
  struct Table {
    explicit Table(int rows) : table(&callback, true, false) {
      for (int c = 0; c < 3; c++) table.addColumn(c, wvw::WTable::Text, "Title", -1);
      table.rowCount = rows;
      table.setSize(600, 400);
    }
    plat::TimerManager timers;
    Rows callback;
    wvw::WTable table;
  };

  void repaintAfterScroll(benchmark::State& state) {
    Table t(static_cast<int>(state.range(0)));
    rfb::ManagedPixelBuffer pb(rfb::PixelFormat::argb8888(), rfb::Point(600, 400));
    rfb::FullFramePixelBuffer view(pb, pb.getRect());
    int step = 1;
    for (auto _ : state) {
      t.table.getScrollbar()->setPosition(t.table.getFirstVisibleRow() + step);
      // Flipping the sign moves the view one row down and then one row up, so it stays near the
      // same place however many iterations run.
      step = -step;
      t.table.paint(&view);
      benchmark::ClobberMemory();
    }
    // The rate is thousands of repaints per second, and inverting it gives milliseconds per
    // repaint: 500 repaints in 2 s are 0.5 / 2 = 0.25, inverted 4 ms.
    state.counters["ms_per_repaint"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1000,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  BENCHMARK(repaintAfterScroll)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

  void stepWithDown(benchmark::State& state) {
    Table t(10000);
    int64_t rows = 0;
    for (auto _ : state) {
      // Going back to row 0 gives the 9999 key presses that follow a row to move to each time,
      // ending at row 9999.
      t.table.setSelection(0, 0);
      for (int i = 1; i < 10000; i++) t.table.keyPress(0xff54, true);
      rows += 9999;
    }
    state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  }
  BENCHMARK(stepWithDown)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
