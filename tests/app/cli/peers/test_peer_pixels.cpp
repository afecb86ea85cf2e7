// Each peer's calls beside our test's work on the same small bitmaps: the
// pixels must be those the table of equivalent work says.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <optional>
#include <string>

#include "../../core/BenchTestSupport.h"
#include "app/cli/PeerRounds.h"
#include "app/cli/peers/Peer.h"
#include "app/cli/peers/PeerTable.h"

namespace tesrabench {
namespace {

// Opaque, so that straight and premultiplied blending agree on it.
constexpr tesra::TColor32 Background = 0xFF204060;

// The sizes of one run: small, so that every test and call runs in a moment.
struct TSetting {
  bool Randomize;
  int SrcSize;
  int DstSize;
  int MiscSize;
};

// Our test of Row on the page models, with its bitmaps as the test found
// them and as it left them.
class TOurRun {
public:
  TOurRun(const TPeerEquivalence& Row, const TSetting& Setting)
      : FHarness(FPages.Controls(), testing::GrowingCounter(), FRandom), FRounds(FHarness, FPages, FRecords) {
    FPages.Input("Count1").SetValue(300);
    FPages.Input("Size1").SetValue(32);
    FPages.Check("Randomize1").SetChecked(Setting.Randomize);
    FPages.Input("Count2").SetValue(30);
    FPages.Input("Size2").SetValue(48);
    FPages.Input("Length2").SetValue(20);
    FPages.Input("Count3").SetValue(1);
    FPages.Input("SrcSize").SetValue(Setting.SrcSize);
    FPages.Input("DstSize").SetValue(Setting.DstSize);
    FPages.Check("Blend").SetChecked(BlendBoxOf(Row));
    FPages.Input("eMiscCount").SetValue(1);
    FPages.Input("eMiscSize").SetValue(Setting.MiscSize);
    FHarness.OnResult = [this](const TBenchResult& Result) { FResult = Result; };
    TBenchCommand* command = nullptr;
    TBenchPage page = bpPixels;
    for (const auto& entry : FPages.Commands()) {
      const bool platform = entry.Page == bpTransfer && entry.Command->Tag() == ttPlatform;
      const bool named = entry.Command->Caption() == Row.Test ||
                         (platform && std::string(Row.Test) == (Row.Over ? "AlphaBlend" : "Canvas.StretchDraw"));
      if (!entry.RunAll && named) {
        command = entry.Command;
        page = entry.Page;
      }
    }
    if (command == nullptr) throw std::logic_error(std::string("no command runs ") + Row.Test);
    FCanvas = std::string(Row.Test).rfind("Canvas.", 0) == 0 || std::string(Row.Test) == "AlphaBlend";
    PrepareBitmaps(page, Row);
    switch (page) {
    case bpPixels: FHarness.bPixelClick(command); break;
    case bpLines: FHarness.bLineClick(command); break;
    case bpTransfer: FHarness.bTransferClick(command); break;
    case bpMisc: FHarness.bMiscClick(command); break;
    }
    if (!FResult) throw std::logic_error(std::string("no result from ") + Row.Test);
    if (FResult->Name != Row.Test) throw std::logic_error("ran " + FResult->Name + " for " + Row.Test);
    Task = FRounds.TaskFor(Row, *FResult);
    // The platform's test stretches its own source, as the runner's peers do.
    CopyPlatformBitmap(*FHarness.SrcBitmap, FPlatformSource);
  }

  TPeerTask Task;
  // What a peer starts from: the bitmap drawn into (the source of a
  // stretch) and the destination of a stretch.
  const tesra::TBitmap32* Source() const {
    return Task.Shape != psStretch ? &FBefore : FCanvas ? &FPlatformSource : FHarness.SrcBitmap32.get();
  }
  const tesra::TBitmap32* Dest() const { return &FBeforeDest; }
  // The surface our test wrote to, premultiplied; for the platform canvas,
  // whether the pixel differs from the background (1) or not (0).
  int Width() const { return Result().Width; }
  int Height() const { return Result().Height; }
  tesra::TColor32 Pixel(int X, int Y) {
    if (FCanvas) {
      platform::TBitmap& bitmap = Task.Shape == psStretch ? *FHarness.DstBitmap : *FHarness.SrcBitmap;
      return bitmap.Image().pixel(X, Y) != Background ? 1u : 0u;
    }
    // A blend on an opaque background leaves colour channels that straight
    // and premultiplied alpha read alike; ours blends the alpha channel as
    // a colour, the peers keep it opaque, so only the colour is compared.
    const tesra::TColor32 pixel = Result().GetPixel(X, Y);
    return Task.Over || Task.Antialias ? pixel : Premultiply(pixel);
  }
  bool Canvas() const { return FCanvas; }

private:
  const tesra::TBitmap32& Result() const {
    return Task.Shape == psStretch ? *FHarness.DstBitmap32 : *FHarness.SrcBitmap32;
  }

  void PrepareBitmaps(TBenchPage Page, const TPeerEquivalence& Row) {
    const int size = RoundValue(Page == bpPixels  ? FPages.Input("Size1").Value()
                                : Page == bpLines ? FPages.Input("Size2").Value()
                                : Page == bpMisc  ? FPages.Input("eMiscSize").Value()
                                                  : FPages.Input("SrcSize").Value());
    FHarness.PrepareSource(size);
    FHarness.PrepareDest(RoundValue(FPages.Input("DstSize").Value()));
    for (tesra::TBitmap32* bitmap : {FHarness.SrcBitmap32.get(), FHarness.DstBitmap32.get()})
      for (int y = 0; y < bitmap->Height; ++y)
        for (int x = 0; x < bitmap->Width; ++x)
          // A flip needs pixels that tell where they came from.
          bitmap->SetPixel(
              x, y, Row.Shape == psFlip ? 0xFF000000u | static_cast<tesra::TColor32>(x << 16 | y << 8) : Background);
    for (platform::TBitmap* bitmap : {FHarness.SrcBitmap.get(), FHarness.DstBitmap.get()})
      bitmap->Image().fill(QColor::fromRgba(Background));
    FBefore.Assign(FHarness.SrcBitmap32.get());
    FBeforeDest.Assign(FHarness.DstBitmap32.get());
  }

  TBenchPages FPages;
  TBenchRandom FRandom;
  TBenchHarness FHarness;
  std::vector<TReportRecord> FRecords;
  TPeerRounds FRounds;
  std::optional<TBenchResult> FResult;
  tesra::TBitmap32 FBefore;
  tesra::TBitmap32 FBeforeDest;
  tesra::TBitmap32 FPlatformSource;
  bool FCanvas = false;
};

struct TPixelStats {
  int Changed = 0;
  int Differ = 0;
  int MaxChannel = 0;
  int OnlyOurs = 0;
  int OnlyTheirs = 0;
  // Changed by one side with no pixel changed by the other within one step.
  int FarOurs = 0;
  int FarTheirs = 0;
};

int ChannelDifference(tesra::TColor32 A, tesra::TColor32 B, bool Alpha) {
  int most = 0;
  for (int shift : {0, 8, 16, 24})
    if (shift != 24 || Alpha)
      most = std::max(most, std::abs(static_cast<int>((A >> shift) & 0xFF) - static_cast<int>((B >> shift) & 0xFF)));
  return most;
}

TPixelStats Compare(TOurRun& Ours, const TPeer& Peer, const tesra::TBitmap32& Before) {
  TPixelStats stats;
  const int w = Ours.Width(), h = Ours.Height();
  const bool blended = Ours.Task.Over || Ours.Task.Antialias;
  std::vector<char> ours(static_cast<std::size_t>(w * h)), theirs(ours.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const tesra::TColor32 their = Peer.Pixel(x, y);
      const tesra::TColor32 before = Ours.Task.Shape == psFlip || Ours.Task.Shape == psStretch
                                         ? Premultiply(Background)
                                         : Premultiply(Before.GetPixel(x, y));
      const bool theyChanged = their != before;
      bool weChanged = false;
      if (Ours.Canvas()) {
        weChanged = Ours.Pixel(x, y) != 0;
        stats.Differ += weChanged != theyChanged;
      } else {
        const tesra::TColor32 our = Ours.Pixel(x, y);
        weChanged = our != before;
        const int difference = ChannelDifference(our, their, !blended);
        stats.Differ += difference != 0;
        stats.MaxChannel = std::max(stats.MaxChannel, difference);
      }
      ours[static_cast<std::size_t>(y * w + x)] = weChanged;
      theirs[static_cast<std::size_t>(y * w + x)] = theyChanged;
      stats.Changed += weChanged;
      stats.OnlyOurs += weChanged && !theyChanged;
      stats.OnlyTheirs += theyChanged && !weChanged;
    }
  auto near = [&](const std::vector<char>& Other, int X, int Y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (X + dx >= 0 && X + dx < w && Y + dy >= 0 && Y + dy < h &&
            Other[static_cast<std::size_t>((Y + dy) * w + X + dx)])
          return true;
    return false;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      stats.FarOurs += ours[static_cast<std::size_t>(y * w + x)] && !near(theirs, x, y);
      stats.FarTheirs += theirs[static_cast<std::size_t>(y * w + x)] && !near(ours, x, y);
    }
  return stats;
}

// The bitmap's bytes, premultiplied, unchanged: what a copy leaves (the
// peer's surface has Source's size: a flip's).
bool CopiesTheSource(const TPeer& Peer, const tesra::TBitmap32& Source) {
  for (int y = 0; y < Source.Height; ++y)
    for (int x = 0; x < Source.Width; ++x)
      if (Peer.Pixel(x, y) != Premultiply(Source.GetPixel(x, y))) return false;
  return true;
}

// Stats of one run of a peer's call beside ours, held to Match.
void ExpectMatch(TPixelMatch Match, const TPixelStats& Stats, const TPeerTask& Task, bool Copies) {
  if (Match != pmTransparentSource) {
    EXPECT_GT(Stats.Changed, 0) << "our test changed no pixel";
  }
  const auto near = [&] {
    EXPECT_EQ(Stats.FarOurs, 0);
    EXPECT_EQ(Stats.FarTheirs, 0);
    EXPECT_LE(Stats.OnlyOurs, Stats.Changed / 3);
    EXPECT_LE(Stats.OnlyTheirs, Stats.Changed / 3);
  };
  switch (Match) {
  case pmSame:
  case pmPlaces: EXPECT_EQ(Stats.Differ, 0); break;
  case pmLineWalk:
  case pmCoverage:
  case pmKernel: near(); break;
  case pmSampling:
    if (Task.Size == Task.DstSize) {
      // Blended, the peers' premultiplied copy of the source and their
      // blend round once each.
      EXPECT_LE(Stats.MaxChannel, Task.Over ? 2 : 0);
      EXPECT_EQ(Stats.OnlyOurs + Stats.OnlyTheirs, 0);
    } else {
      near();
    }
    break;
  case pmTransparentSource:
    EXPECT_EQ(Stats.Changed, 0);
    EXPECT_EQ(Stats.Differ, 0);
    break;
  case pmCopy: EXPECT_TRUE(Copies); break;
  case pmNoWork: ADD_FAILURE() << "a peer without work ran"; break;
  }
}

// Small runs of every test: pixels at fixed and at random points, transfers
// up, down and at equal sides, flips of an odd and an even side.
constexpr TSetting Settings[] = {{false, 16, 24, 15}, {true, 24, 16, 16}, {true, 16, 16, 16}};

TEST(PeerPixels, EveryCallOfEveryPeerGivesThePixelsTheTableNames) {
  const auto peers = MakePeers();
  for (const TPeerEquivalence& row : PeerEquivalences())
    for (std::size_t column = 0; column < peers.size(); ++column) {
      TPeer& peer = *peers[column];
      const TPixelMatch match = row.Match[column];
      bool anyDifference = false;
      for (const TSetting& setting : Settings) {
        TOurRun ours(row, setting);
        SCOPED_TRACE(std::string(row.Test) + (row.Blend == 1 ? " (blend)" : "") + " / " + peer.Name() + " at " +
                     std::to_string(ours.Task.Size) +
                     (ours.Task.Shape == psStretch ? " to " + std::to_string(ours.Task.DstSize)
                                                   : std::string(setting.Randomize ? ", random" : ", fixed")));
        const std::vector<std::string> calls = peer.Calls(ours.Task);
        EXPECT_EQ(match == pmNoWork, !HasPeerWork(row, static_cast<int>(column)));
        if (match == pmNoWork) {
          EXPECT_TRUE(calls.empty());
          continue;
        }
        // memcpy bounds a stretch only where it is a copy.
        const bool copy = ours.Task.Size == ours.Task.DstSize;
        EXPECT_EQ(calls.empty(), peer.IsLimit() && ours.Task.Shape == psStretch && !copy);
        std::vector<tesra::TColor32> first;
        for (std::size_t call = 0; call < calls.size(); ++call) {
          SCOPED_TRACE(calls[call]);
          TPeerTask task = ours.Task;
          task.Call = static_cast<int>(call);
          peer.Prepare(task, ours.Source(), ours.Dest());
          TChronograph timer;
          peer.Time(task, timer);
          const TPixelStats stats = Compare(ours, peer, *ours.Source());
          anyDifference = anyDifference || stats.Differ > 0;
          ExpectMatch(match, stats, task, match == pmCopy && CopiesTheSource(peer, *ours.Source()));
          // A call stands for the peer only if it does the others' work.
          std::vector<tesra::TColor32> pixels;
          for (int y = 0; y < ours.Height(); ++y)
            for (int x = 0; x < ours.Width(); ++x) pixels.push_back(peer.Pixel(x, y));
          if (call == 0) first = pixels;
          EXPECT_TRUE(pixels == first) << "gives other pixels than " << calls[0];
        }
      }
      // A difference the table names must show.
      if (match != pmSame && match != pmPlaces && match != pmCopy && match != pmTransparentSource &&
          match != pmNoWork) {
        EXPECT_TRUE(anyDifference) << row.Test << " / " << peer.Name() << ": the table names a difference none showed";
      }
    }
}

} // namespace
} // namespace tesrabench
