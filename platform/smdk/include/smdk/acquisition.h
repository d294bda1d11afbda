#pragma once
// Acquisition-metadata model: camera-unit and user-defined sets.

#include <memory>
#include <string>
#include <vector>

#include "smdk/types.h"

namespace smdk {

// Half float. The three member functions are defined by the module that uses
// them; this library neither defines nor calls them.
struct Binary16 {
  uint8_t sign;
  uint16_t fraction;
  uint8_t exponent;

  void FromFloat(float value);
  float ToFloat() const;
  static bool IsRepresentable(float value);
};

struct AcquisitionMetadataEntry {
  uint32_t tag;  // only 136 is decoded
  Bytes bytes;
};

class AcquisitionMetadataObject {
 public:
  virtual ~AcquisitionMetadataObject() = default;
};

class CameraUnitMetadata : public AcquisitionMetadataObject {
 public:
  bool HasISOSensitivity() const { return hasIso_; }
  uint16_t GetISOSensitivity() const { return iso_; }
  bool HasExposureIndexOfPhotoMeter() const { return hasEi_; }
  uint16_t GetExposureIndexOfPhotoMeter() const { return ei_; }
  bool HasWhiteBalance() const { return hasWb_; }
  uint16_t GetWhiteBalance() const { return wb_; }
  bool HasGammaForCDL() const { return hasGamma_; }
  uint8_t GetGammaForCDL() const { return gamma_; }
  bool HasASC_CDL() const { return hasCdl_; }
  std::vector<Binary16> GetASC_CDL() const { return cdl_; }  // ten values
  bool HasCameraAttributes() const { return hasAttributes_; }
  std::string GetCameraAttributes() const { return attributes_; }
  bool HasAutoWhiteBalanceMode() const { return hasAwb_; }
  uint8_t GetAutoWhiteBalanceMode() const { return awb_; }

 private:
  friend struct AcquisitionDecoder;
  bool hasIso_ = false, hasEi_ = false, hasWb_ = false, hasGamma_ = false;
  bool hasCdl_ = false, hasAttributes_ = false, hasAwb_ = false;
  uint16_t iso_ = 0, ei_ = 0, wb_ = 0;
  uint8_t gamma_ = 0, awb_ = 0;
  std::vector<Binary16> cdl_;
  std::string attributes_;
};

class UserDefinedAcquisitionMetadata : public AcquisitionMetadataObject {
 public:
  UL GetSetIdentifier() const { return setIdentifier_; }  // zeros when absent
  // Dark keys are compared on all 16 bytes.
  bool HasDarkProperty(const UL& key) const;
  Bytes GetDarkProperty(const UL& key) const;  // empty when absent
  bool GetDarkProperty(const UL& key, Bytes& value) const;

 private:
  friend struct AcquisitionDecoder;
  UL setIdentifier_{};
  std::vector<std::pair<UL, Bytes>> dark_;
};

struct MXFAcquisitionMetadataModelParser {
  virtual ~MXFAcquisitionMetadataModelParser() = default;
  // Objects in set order; throws Error on a malformed stream.
  virtual std::vector<std::shared_ptr<AcquisitionMetadataObject>> Parse(
      const std::vector<AcquisitionMetadataEntry>& entries) = 0;
};

std::shared_ptr<MXFAcquisitionMetadataModelParser> createMXFAcquisitionMetadataModelParser();

}  // namespace smdk
