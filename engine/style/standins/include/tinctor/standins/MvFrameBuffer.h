// Stand-ins for the engine's frame buffers, with exactly the operations the
// resource archive and the style manager use. The frame-buffer layer replaces
// them unchanged when it lands.
#pragma once

#include "tinctor/foundation/MvTypes.h"
#include "tinctor/storage/MvPropertyList.h"

class CMvFrameBuffer {
 public:
  CMvFrameBuffer() = default;
  virtual ~CMvFrameBuffer() = default;
  CMvFrameBuffer(const CMvFrameBuffer&) = delete;
  CMvFrameBuffer& operator=(const CMvFrameBuffer&) = delete;

  virtual u32 GetWidth() const = 0;
  virtual u32 GetHeight() const = 0;
  // channels bytes a pixel, 4-byte aligned line stride; rows bottom-up when
  // topToBottom is false. False when the memory cannot be had.
  virtual bool Allocate(u32 width, u32 height, u32 channels, bool topToBottom, u64 minimumBytes) = 0;
  virtual u8* GetData() = 0;
  virtual const u8* GetConstData() const = 0;
  // Row 0 first; for a bottom-up buffer row 0 lies at the highest address.
  virtual u8** GetRows() = 0;
  virtual u64 GetImageSize() const = 0;
  // 1 = R, G, B; 0 = B, G, R. The pixels are not touched.
  void SetChannelOrderFlag(u32 order) { m_channelOrder = order; }
  u32 GetChannelOrderFlag() const { return m_channelOrder; }
  virtual void ConvertToRGBOrder() = 0;

  CMvPropertyList& GetMetaData() { return m_metaData; }

 protected:
  u32 m_channelOrder = 1;
  CMvPropertyList m_metaData;
};

class CMvSimpleFrameBuffer : public CMvFrameBuffer {
 public:
  explicit CMvSimpleFrameBuffer(bool doubledResolution = false);
  ~CMvSimpleFrameBuffer() override;

  u32 GetWidth() const override { return m_width; }
  u32 GetHeight() const override { return m_height; }
  bool Allocate(u32 width, u32 height, u32 channels, bool topToBottom, u64 minimumBytes) override;
  u8* GetData() override { return m_data; }
  const u8* GetConstData() const override { return m_data; }
  u8** GetRows() override { return m_rows; }
  u64 GetImageSize() const override { return u64(m_stride) * m_height; }
  void ConvertToRGBOrder() override;

  u32 GetChannels() const { return m_channels; }
  u32 GetLineStride() const { return m_stride; }
  bool IsDoubledResolution() const { return m_doubledResolution; }
  // The same image at twice the resolution (not owned), null by default.
  void SetDoubledResolutionImage(CMvFrameBuffer* image) { m_doubledResolutionImage = image; }
  CMvFrameBuffer* GetDoubledResolutionImage() const { return m_doubledResolutionImage; }

 private:
  u8* m_data = nullptr;
  u8** m_rows = nullptr;
  u32 m_width = 0;
  u32 m_height = 0;
  u32 m_channels = 0;
  u32 m_stride = 0;
  bool m_doubledResolution;
  CMvFrameBuffer* m_doubledResolutionImage = nullptr;
};
