// CMvStyleManager: the user interface's style (fonts, palette, colour-wheel
// and printer-lights settings, colour-wheel bitmaps) and the objects told of
// its changes.
#pragma once

#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvTypes.h"

class CMvFont;
class CMvFrameBuffer;
class CMvResourceFile;
class CMvSimpleFrameBuffer;
class CMvStorage;
namespace Tinctor {
class CMvGlobalSettings;
}

class IMvStyleAwareObject {
 public:
  virtual void OnStyleChanged(u32 change) = 0;

 protected:
  ~IMvStyleAwareObject() = default;
};

class CMvStyleManager : public IMvStyleAwareObject {
 public:
  static constexpr u32 kRedPointsUpChanged = 258;
  static constexpr u32 kLUTsChanged = 260;
  static constexpr u32 kPaletteSize = 49;

  struct SCWBitmaps {
    i32 left, top, right, bottom;
    u8 variant;
    CMvSimpleFrameBuffer* first;
    CMvSimpleFrameBuffer* second;
    ~SCWBitmaps();
  };

  // Over the process's global settings and resource archive.
  static CMvStyleManager& GetInstance();

  // Settings read from storage (null: the defaults), fonts from archive (null:
  // none); settings is told of LUT changes (may be null).
  CMvStyleManager(CMvStorage* storage, CMvResourceFile* archive, Tinctor::CMvGlobalSettings* settings);
  virtual ~CMvStyleManager();
  CMvStyleManager(const CMvStyleManager&) = delete;
  CMvStyleManager& operator=(const CMvStyleManager&) = delete;

  // Forwards to every registered object in registration order.
  void OnStyleChanged(u32 change) override;
  void RegisterStyleAwareObject(IMvStyleAwareObject* object);
  void UnregisterStyleAwareObject(IMvStyleAwareObject* object);

  void SetRedPointsUp(bool value);
  void NotifyLUTsChanged();
  // rect: left, top, right, bottom.
  bool GetColorWheelBitmaps(const i32 rect[4], u8 variant, CMvSimpleFrameBuffer** first,
                            CMvSimpleFrameBuffer** second, bool* created);
  double GetPrinterLightsStep(u32 channel, bool scaled) const;

  u32 palette[kPaletteSize];
  CMvFont* regularFont;
  CMvFont* boldFont;
  CMvFont* obliqueFont;
  bool redPointsUp;
  double pointsPerFStop[3];
  double pointsNeutral[3];
  double codeValuesPerFStop[3];
  double maxCodeValue;
  double trackballSpeedRatio;
  double trackballSpeedRatioShift;

 private:
  CMvList<IMvStyleAwareObject> m_registry;
  CMvDeletingList<SCWBitmaps> m_bitmaps;
  Tinctor::CMvGlobalSettings* m_settings;
};
