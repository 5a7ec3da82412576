// The layout of every scene of the scene table, with the kit's art and font: every
// control lies inside the 1280 x 720 surface, and every button's caption (each line of
// it, Thai marks above and below included) lies inside the button's plate, so nothing
// a player reads is cut by the screen's edge or spills over the art. Each caption is
// drawn alone through the font's recorder, which gives the box of its glyphs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "app/VXSceneIds.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/TextDrawRecorder.h"
#include "render/SharedImageKit.h"
#include "render/TexRenderEnv.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneTable.h"
#include "scenes/GameScene_manager.h"
#include "ui/GLButtonImage.h"

namespace {

// The plate of a button picture sits inside its frame with a rim of shadow and padding;
// a caption must stay this far inside the frame on every side.
constexpr int kRim = 3;

struct Box {
  float left, top, right, bottom;
};

// Keeps the glyph boxes of the texts read (not the halos).
class BoxRecorder : public TextDrawRecorder {
 public:
  bool OnDrawText(const DrawnText& t) override {
    if (!t.decoration && t.right > t.left) boxes.push_back({t.left, t.top, t.right, t.bottom});
    return true;
  }
  std::vector<Box> boxes;
};

class SceneGeometry : public texrender::KitScreensTest {};

TEST_F(SceneGeometry, EveryControlIsOnTheSurfaceAndEveryCaptionInsideItsButton) {
  GameScene_manager* manager = GameScene_manager::Get_Instance();
  texrender::InFolder(kit.folder, [&] { ASSERT_EQ(manager->Create_Scenes(), 1); });
  std::vector<std::string> faults;
  int captions = 0, controls = 0;
  for (int id = 0; id < kSceneCount; ++id) {
    GameScene* scene = manager->Scene(id);
    if (!scene) continue;
    // A picture of the scene's controls, hidden ones included, for a person to look at:
    // <build>/render-out/geometry_<scene>.png.
    texrender::BeginFrame();
    GLSurface::Instance()->FillRect(0, 0, 0, 1280, 720, 0.12f, 0.16f, 0.3f, 1.0f, 0, 0, 0, 0);
    scene->VisitControls([&](const SceneWidget& row, ZBEventCtrl& control) {
      if (row.kind != SceneWidgetKind::kButton && row.kind != SceneWidgetKind::kClose) return;
      const int hidden = control.m_hidden;
      control.m_hidden = 0;
      control.Draw();
      control.m_hidden = hidden;
    });
    texrender::SavePng(texrender::Read(), texrender::OutDir() + "/geometry_" + scene->ClassName() + ".png");
    scene->VisitControls([&](const SceneWidget& row, ZBEventCtrl& control) {
      ++controls;
      std::ostringstream where;
      where << scene->ClassName() << " control " << row.id << (row.image ? std::string(" ") + row.image : "");
      if (control.m_left < 0 || control.m_top < 0 || control.m_right > texrender::kW ||
          control.m_bottom > texrender::kH) {
        std::ostringstream f;
        f << where.str() << " at " << control.m_left << "," << control.m_top << "-" << control.m_right << ","
          << control.m_bottom << " leaves the 1280 x 720 surface";
        faults.push_back(f.str());
      }
      if (row.kind != SceneWidgetKind::kButton || row.message < 0) return;
      auto& button = static_cast<GLButtonImage&>(control);
      const GLButton::Rect plate = button.GetFrameRect();
      BoxRecorder recorder;
      GLFont::SetRecorder(&recorder);
      texrender::BeginFrame();
      button.DrawLabel();
      GLFont::SetRecorder(nullptr);
      ++captions;
      if (recorder.boxes.empty()) {
        faults.push_back(where.str() + ": caption " + std::to_string(row.message) + " not drawn");
        return;
      }
      for (const Box& b : recorder.boxes) {
        if (b.left >= plate.left + kRim && b.right <= plate.right - kRim && b.top >= plate.top + kRim &&
            b.bottom <= plate.bottom - kRim)
          continue;
        std::ostringstream f;
        f << where.str() << ": caption " << row.message << " \"" << LangMessage(row.message) << "\" (size "
          << row.font_size << ") covers " << b.left << "," << b.top << "-" << b.right << "," << b.bottom
          << ", the plate " << plate.left + kRim << "," << plate.top + kRim << "-" << plate.right - kRim << ","
          << plate.bottom - kRim;
        faults.push_back(f.str());
      }
    });
  }
  GameScene_manager::DestroyInstance();
  EXPECT_GT(controls, 100);
  EXPECT_GT(captions, 20);
  std::ostringstream report;
  for (const std::string& f : faults) report << "\n  " << f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:" << report.str();
}

}  // namespace
