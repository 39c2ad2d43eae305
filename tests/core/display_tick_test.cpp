// Pages whose value fields run at stream rate write them at the display tick from the
// latest decoded record: a burst between two ticks shows what a tick after every
// chunk would have shown for the last one, and nothing is written before the tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feed_chunk.h"
#include "pages/page_table.h"
#include "pages/rig/doggi_view.h"
#include "pages/rig/freed_view.h"
#include "pages/rig/rt_output_view.h"
#include "pages/tracking/tango_view.h"
#include "pages/tracking/wheel_view.h"
#include "protocols/doggicam/doggicam_encoder.h"
#include "protocols/freed/freed_encoder.h"
#include "protocols/rt_output/rt_output_encoder.h"
#include "protocols/tango/tango_encoder.h"
#include "protocols/wheels/wheel_encoder.h"
#include "recording_host.h"

namespace ondrel {
namespace {

// Every control's text, check and position.
std::vector<std::string> Shown(const Window& win) {
  std::vector<std::string> shown;
  for (size_t i = 0; i < win.ControlCount(); ++i) {
    const Control& c = win.At(i);
    shown.push_back(c.text + "|" + std::to_string(c.checked) + "|" + std::to_string(c.pos));
  }
  return shown;
}

TEST(DisplayTick, BurstShowsTheLatestRecordAsATickAfterEveryChunkWould) {
  struct Row {
    const char* name;
    int pageId;
    std::vector<std::string> chunks;
  };
  std::vector<Row> rows = {{"FreeD", FreedView::kPageId, {}},
                           {"Doggicam", DoggiView::kPageId, {}},
                           {"RT output", RTOutputView::kPageId, {}},
                           {"Tango", TangoView::kPageId, {}},
                           {"Wheels", WheelView::kPageId, {}}};
  for (int i = 0; i < 6; ++i) {
    FreedValues freed;
    freed.pan = 10.0 + 0.25 * i;
    freed.zoom = 100 * i;
    rows[0].chunks.push_back(FreedChunk(freed));

    DoggiFields doggi;
    doggi.pan = DoggiFields::Count(-45.0 + 0.5 * i);
    doggi.sled = DoggiFields::Count(0.25 * i);
    doggi.zoom = static_cast<uint16_t>(i);
    rows[1].chunks.push_back(EncodeDoggiPacket(doggi));

    RtFrameWords rt;
    for (int k = 0; k < 7; ++k) rt.SetFloat(k, 1.5f * static_cast<float>(i + k));
    rt.SetFrameCount(static_cast<int16_t>(i));
    rows[2].chunks.push_back(EncodeRtFrame(rt));

    TangoPoseRecord tango;
    tango.frame = i;
    tango.stamp = 1000000 + 33333 * i;
    tango.px = 0.5 * i;
    tango.timer = 1000000.0 * i;
    rows[3].chunks.push_back(EncodeTango(tango));

    WheelRecord wheels;
    wheels.sequence = 10 * i;
    wheels.valueCount = WheelRecord::kValueCount;
    for (size_t axis = 0; axis < wheels.values.size(); ++axis) {
      wheels.values[axis] = 0.5f * static_cast<float>(static_cast<size_t>(i) + axis);
    }
    rows[4].chunks.push_back(EncodeWheelRecord(wheels));
  }
  rows[2].chunks.push_back(std::string("\x00\x00\x80\x7f", 4));  // the sync word that ends the last frame

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::RecordingHost host;
    PageSet everyChunkPages, burstPages;
    Page& everyChunk = *everyChunkPages.ById(row.pageId);
    Page& burst = *burstPages.ById(row.pageId);
    everyChunk.CreateWindow(host);
    Window& burstWin = burst.CreateWindow(host);
    burstWin.TakeChanges();
    for (const std::string& chunk : row.chunks) test::FeedChunk(everyChunk, host, chunk);

    for (const std::string& chunk : row.chunks) {
      std::string buffer = chunk + std::string(1025, '\0');
      burst.OnData(host, buffer.data(), static_cast<int>(chunk.size()));
    }
    EXPECT_FALSE(burstWin.HasChanges());
    burst.DisplayTick(host);
    EXPECT_TRUE(burstWin.HasChanges());
    EXPECT_EQ(Shown(burstWin), Shown(*everyChunk.window()));
    // A second tick with nothing new writes nothing.
    burstWin.TakeChanges();
    burst.DisplayTick(host);
    EXPECT_FALSE(burstWin.HasChanges());
  }
}

}  // namespace
}  // namespace ondrel
