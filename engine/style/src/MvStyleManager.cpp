/*
 * Loads the interface's style once, in the constructor, and then passes changes on to the
 * registered objects. A change first updates or drops the state kept here and then calls
 * OnStyleChanged, so an object that asks the manager while being told gets the new state.
 * Colour-wheel bitmaps are made on request, kept by exact rectangle and variant, and owned here.
 * The fonts belong to the archive they came from and must not be deleted through the manager.
 */
#include "tinctor/style/MvStyleManager.h"

#include <algorithm>

#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/storage/MvStorage.h"
#include "tinctor/style/MvResourceFile.h"

namespace {

// Entries 18 and 19 hold 2000 and 5000 among the eight-digit values, so a loop that treats the
// palette as colours must leave them out.
const u32 kPalette[CMvStyleManager::kPaletteSize] = {
    0xFF262626, 0xFF262626, 0xFFFFFFFF, 0xFF1A1A1A, 0xFF191919, 0xFF373737, 0xFF646464, 0xFF646464, 0xFFFFFFFF,
    0xFF808080, 0xFFC8C8C8, 0xFF1E1E1E, 0xFF323232, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xDCCCCCCC, 0xFF000000,
    2000,       5000,
    0xFF009AD2, 0xCFE090A6, 0xCFCC9A72, 0xCF98D629, 0xCFE384E3, 0xCFDEBF2F, 0xCF58B851, 0xCFA46FF7, 0xCF3BA6ED,
    0xFFAEAEAE, 0xC88299AD, 0xFF576672, 0xFF1F1F1F, 0xFF141414, 0xFFA5A5A5, 0xFFCCCCCC, 0xFF4D4D4D, 0xFFFFBB33,
    0xFFB37700,
    0xFF805500, 0xFFCCCCCC, 0xFF000000, 0xFF424242, 0xFF262626, 0xFF2E2E2E, 0xFF262626, 0xFF1A1A1A, 0xFF000000,
    0xA0B37700};

const char* const kChannels[3] = {"Red", "Green", "Blue"};

}  // namespace

CMvStyleManager::SCWBitmaps::~SCWBitmaps() {
  delete first;
  delete second;
}

// The archive open at the first call settles the fonts. With none open all three stay null, even
// if one is opened later.
CMvStyleManager& CMvStyleManager::GetInstance() {
  Tinctor::CMvGlobalSettings& settings = Tinctor::CMvGlobalSettings::GetInstance();
  static CMvStyleManager instance(settings.GetStorage(), CMvResourceFile::GetOpenArchive(), &settings);
  return instance;
}

CMvStyleManager::CMvStyleManager(CMvStorage* storage, CMvResourceFile* archive,
                                 Tinctor::CMvGlobalSettings* settings)
    : regularFont(nullptr), boldFont(nullptr), obliqueFont(nullptr), m_settings(settings) {
  std::copy(kPalette, kPalette + kPaletteSize, palette);
  if (archive) {
    regularFont = archive->FindFont("DejaVuSans");
    // FindFont falls back to DejaVuSans, so the bold and oblique fonts may be the same object as
    // regularFont.
    boldFont = archive->FindFont("DejaVuSans-Bold");
    obliqueFont = archive->FindFont("DejaVuSans-Oblique");
  }
  auto getBool = [&](const char* key, bool d) { return storage ? storage->GetBool(key, d) : d; };
  auto getDouble = [&](const CMvString& key, double d) { return storage ? storage->GetDouble(key, d) : d; };
  redPointsUp = getBool("Application.ColorWheel.RedPointsUp", true);
  trackballSpeedRatio = getDouble("UserInteraction.VTrackball.SpeedRatio", 0.01);
  trackballSpeedRatioShift = getDouble("UserInteraction.VTrackball.SpeedRatioShift", 0.1);
  maxCodeValue = getDouble("ColorTransforms.PrinterLights.MaxCodeValue", 1023);
  // kChannels supplies the last part of each key, "Red" for c = 0, and so fixes the channel
  // numbers that GetPrinterLightsStep takes.
  for (int c = 0; c < 3; ++c) {
    pointsPerFStop[c] = getDouble(CMvString("ColorTransforms.PrinterLights.PointsPerFStop.") + kChannels[c], 8);
    pointsNeutral[c] = getDouble(CMvString("ColorTransforms.PrinterLights.PointsNeutral.") + kChannels[c], 25);
    codeValuesPerFStop[c] =
        getDouble(CMvString("ColorTransforms.PrinterLights.CodeValuesPerFStop.") + kChannels[c], 90);
  }
}

CMvStyleManager::~CMvStyleManager() {
  m_bitmaps.DeleteItems();
  m_registry.Clear();
}

void CMvStyleManager::OnStyleChanged(u32 change) {
  for (CMvListNode* n = m_registry.GetHeadPosition(); n;) {
    IMvStyleAwareObject* object = CMvList<IMvStyleAwareObject>::ItemOf(n);
    n = n->next;  // taken first: the object may unregister itself
    object->OnStyleChanged(change);
  }
}

// No check for duplicates is made here, and unregistering removes one node a call.
void CMvStyleManager::RegisterStyleAwareObject(IMvStyleAwareObject* object) { m_registry.AddTail(object); }

void CMvStyleManager::UnregisterStyleAwareObject(IMvStyleAwareObject* object) {
  if (CMvListNode* n = m_registry.FindNode(object)) m_registry.RemoveNode(n);
}

// Pointers from GetColorWheelBitmaps end with a change, so their holders must fetch them again
// when told. Writing the redPointsUp field directly would skip this and leave the old bitmaps in
// the cache.
void CMvStyleManager::SetRedPointsUp(bool value) {
  if (value == redPointsUp) return;
  redPointsUp = value;
  m_bitmaps.DeleteItems();
  OnStyleChanged(kRedPointsUpChanged);
}

void CMvStyleManager::NotifyLUTsChanged() {
  if (m_settings) m_settings->ClearLUTCache();
  OnStyleChanged(kLUTsChanged);
}

// On a miss the new buffers hold no picture yet, and created tells the caller to draw them. On
// failure the three outputs stay as they were.
bool CMvStyleManager::GetColorWheelBitmaps(const i32 rect[4], u8 variant, CMvSimpleFrameBuffer** first,
                                           CMvSimpleFrameBuffer** second, bool* created) {
  for (CMvListNode* n = m_bitmaps.GetHeadPosition(); n; n = n->next) {
    SCWBitmaps* b = CMvList<SCWBitmaps>::ItemOf(n);
    // Position counts as well as size: 0, 0, 200, 200 and 10, 0, 210, 200 get separate bitmaps.
    if (b->left == rect[0] && b->top == rect[1] && b->right == rect[2] && b->bottom == rect[3] &&
        b->variant == variant) {
      *first = b->first;
      *second = b->second;
      *created = false;
      return true;
    }
  }
  // Widened before subtracting: right 2147483647 and left -1 give 2147483648, more than an i32
  // holds.
  const i64 width = i64(rect[2]) - rect[0], height = i64(rect[3]) - rect[1];
  if (width < 0 || height < 0 || width > 0xFFFFFFFFll || height > 0xFFFFFFFFll) return false;
  SCWBitmaps* b = new SCWBitmaps{rect[0], rect[1], rect[2], rect[3], variant,
                                 new CMvSimpleFrameBuffer(false), new CMvSimpleFrameBuffer(false)};
  if (!b->first->Allocate(u32(width), u32(height), 4, false, 0) ||
      !b->second->Allocate(u32(width), u32(height), 4, false, 0)) {
    delete b;
    return false;
  }
  m_bitmaps.AddTail(b);
  *first = b->first;
  *second = b->second;
  *created = true;
  return true;
}

// With the default settings the plain step is 8 and the scaled one 8 x 1023 / 90, about 90.93.
// Channels above 2 count as blue.
double CMvStyleManager::GetPrinterLightsStep(u32 channel, bool scaled) const {
  const u32 c = std::min(channel, 2u);
  const double step = pointsPerFStop[c];
  return scaled ? step * maxCodeValue / codeValuesPerFStop[c] : step;
}
