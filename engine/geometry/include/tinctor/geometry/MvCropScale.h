// Crop and scale parameters: how a picture is cut and resized, given as short
// command texts ("L10 T10 W50%", "fit W1920 H1080") and turned into a
// rectangle or a size once the source size is known.
#pragma once

#include <cfloat>

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"
#include "tinctor/geometry/MvRect.h"

// A number of pixels, or with percent set a percentage of the source
// dimension. Unset while it holds DBL_MAX.
struct SMvParamValue {
  static constexpr double kUnset = DBL_MAX;

  double value = kUnset;
  u8 percent = 0;

  bool IsSet() const { return value != kUnset; }
  void Set(double v, bool isPercent) {
    value = v;
    percent = isPercent;
  }
  void Unset() {
    value = kUnset;
    percent = 0;
  }
  bool IsPercent() const { return percent != 0; }
  void SetPercent(bool p) { percent = p; }
  // Within 1e-9, and the same percent flag.
  bool operator==(const SMvParamValue& o) const;
};

struct SCropParameters {
  SMvParamValue left, top, right, bottom;  // margins
  SMvParamValue width, height;             // a size, or with aspect the terms of a ratio
  u8 aspect = 0;
  // A further crop applied inside this one's result; not owned, not compared,
  // not written.
  SCropParameters* next = nullptr;

  SCropParameters() = default;
  SCropParameters(const SCropParameters&) = default;
  SCropParameters& operator=(const SCropParameters&) = default;
  bool operator==(const SCropParameters& other) const;

  bool GetAspect() const { return aspect != 0; }
  void SetAspect(bool a) { aspect = a; }

  bool IsIdentity() const;
  bool HasEffectiveCrop() const;
  // Each flag pointer may be null: left, top, right, bottom, width, height
  // over-determined, then width and height missing for an aspect ratio.
  bool IsConsistent(bool* left, bool* top, bool* right, bool* bottom, bool* width, bool* height,
                    bool* aspectWidth, bool* aspectHeight) const;
  // The kept rectangle of a W x H source. False, with the full frame, when the
  // crop leaves nothing (empty, crossed or degenerate).
  bool ComputeRect(u32 sourceWidth, u32 sourceHeight, CMvRect& out, bool noClip) const;

  // Consumes text up to the end or an option that begins with "-". On failure
  // message holds the localised reason (empty for a text with no values) and
  // errorPos where parsing stopped.
  bool FromText(CMvString& text, u32& errorPos, CMvString& message);
  static SCropParameters* CreateFromText(CMvString text, u32& errorPos, CMvString& message);
  CMvString ToText() const;
};

struct SScaleParameters {
  SMvParamValue width, height;
  u8 fit = 0;

  SScaleParameters() { Reset(); }
  SScaleParameters(const SScaleParameters&) = default;
  SScaleParameters& operator=(const SScaleParameters&) = default;
  bool operator==(const SScaleParameters& other) const;

  void Reset();
  bool GetFit() const { return fit != 0; }
  void SetFit(bool f) { fit = f; }
  bool IsIdentity() const;
  // Products are formed in 64 bits; results saturate at the u32 range.
  void ComputeSize(u32 sourceWidth, u32 sourceHeight, u32* outWidth, u32* outHeight) const;

  bool FromText(CMvString& text, u32& errorPos, CMvString& message);
  static SScaleParameters* CreateFromText(CMvString text, u32& errorPos, CMvString& message);
  // "fit" alone is written as such, though FromText refuses it.
  CMvString ToText() const;
};
