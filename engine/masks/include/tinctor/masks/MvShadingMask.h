// Tinctor::CMvShadingMask: the vector mask of a grading layer, made of
// contours of animated point pairs, with copy-on-write undo data.
#pragma once

#include <atomic>
#include <cfloat>
#include <functional>
#include <random>
#include <vector>

#include "gbr/GpuBedrock.h"

#include "tinctor/bigint/MvHugeInteger.h"
#include "tinctor/foundation/MvCompactArray.h"
#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/geometry/MvMatrix.h"
#include "tinctor/masks/MvKeyframeEditor.h"
#include "tinctor/storage/MvStorage.h"

class CMvError;
class CMvXMLFile;

namespace Tinctor {

class CMvShadingMask : public CMvUniqueObject,
                       public CMvKeyframeEditorInterface,
                       public CMvUndoData,
                       public IMvXMLObject,
                       public IMvXMLObjectFactory {
 public:
  enum : u32 { kFree = 0, kSquare = 1, kCircle = 2, kFeatheredEllipse = 3, kVignette = 4 };

  class CContour;

  class CData : public CMvCompactArray<CContour>, public CMvUndoData {
   public:
    MV_DECLARE_CLASS_TYPE_ID()
    CData();
    CData(const CData& other);
    ~CData() override;
    u32 GetMemorySize() override;
    void DeleteContours();

    CMvString m_name;
    CContour* m_active = nullptr;
  };

  class CContour {
   public:
    class CWidget;

    struct SVertexPair {
      double innerX, innerY, outerX, outerY;
      double t;
      double exponent, weight;
      u32 edgeClass;
      u8 detached;
    };

    // One tessellator primitive; the vertices point at (x, y) pairs owned
    // by the vertex list or the extra points.
    struct SPrimitive {
      u32 type = 0;
      CMvList<double> vertices;
    };

    // A line's crossing of one band cell; uploaded unchanged to the GPU.
    struct SSpan {
      float leftX, leftValue, leftExponent, leftWeight;
      u32 leftInner;
      float rightX, rightValue, rightExponent, rightWeight;
      u32 rightInner;
    };

    // At most this many vertices are made by one flattening: a segment with
    // huge tangents would otherwise be cut into 4^9 pieces.
    static constexpr u32 kVertexBudget = 65536;

    struct SWidgetPosition {
      CMvHugeInteger selection;
      double x = 0.0, y = 0.0, angle = 0.0;
    };

    class CPointPair {
     public:
      // Curve order, also the order of the current values.
      enum : u32 {
        kInnerX, kInnerY, kInnerPrevX, kInnerPrevY, kInnerNextX, kInnerNextY,
        kOuterX, kOuterY, kOuterPrevX, kOuterPrevY, kOuterNextX, kOuterNextY,
        kWeight, kExponent, kDetached, kSpline, kSmooth, kCurveCount
      };
      static constexpr u32 kNumericCount = 14;

      CPointPair(const CMv2Vector& position, double time);
      CPointPair(const CPointPair& other);
      CPointPair& operator=(const CPointPair&) = delete;

      void Evaluate(double t);
      void SetKeys(double t);
      void ClearKeys();
      void DeleteKey(double t);
      void MoveKey(double from, double to);
      void RemoveKeysAfter(double t);
      void RemoveKeysBefore(double t);
      void AddKeysFrom(const CPointPair& other);
      // Every curve gets exactly the inner-x curve's key times: keys at other
      // times go, missing ones are added with the curve's value there.
      void AlignKeysToInnerX();
      double GetFirstKeyTime(u32* kind) const;
      double GetNextKeyTime(double t, u32* kind) const;
      double GetLastKeyTime() const;
      bool HasKeyframes() const { return curves[kInnerX].GetKeyCount() > 1; }
      // The inner-x key within 1e-9 of t, with its interpolate-into flag.
      bool HasKeyAt(double t, bool* interpolateInto) const;
      // The flag of that key in the 14 numeric curves.
      void SetKeysInterpolateInto(double t, bool value);
      // source's keys at from, into every curve at to.
      void CopyKeysAt(const CPointPair& source, double from, double to, bool interpolateInto);
      bool IsSelected() const { return innerSelected || outerSelected; }
      // No key, or one key at time 0.
      bool IsStatic() const;

      void WriteXML(CMvString& out, u32 indent, bool animated) const;
      static CPointPair* CreateFromXML(CMvXMLFile& file, CMvError** error);

      CMvAnimation curves[kCurveCount];
      double values[kNumericCount];  // current values, curve order
      bool detached = false, spline = false, smooth = false;
      bool innerSelected = false, outerSelected = false;
      SVertexPair* outlineLink = nullptr;
      bool keyedHere = true;
    };

    struct SPointSet {
      SPointSet() = default;
      SPointSet(const SPointSet& other);
      ~SPointSet();
      SPointSet& operator=(const SPointSet&) = delete;
      void DeletePairs();

      CMvList<CPointPair> pairs;
      double start = 0.0;
      u8 hasSelection = 0;
      CMvList<SWidgetPosition> widgetPositions;
    };

    CContour();
    CContour(const CContour& other);
    CContour& operator=(const CContour&) = delete;
    virtual ~CContour();

    // Evaluation.
    void SetTime(double t);
    void Reevaluate();
    SPointSet* SetInForce(double t) const;
    void InvalidateOutline() { outlineValid = false; }
    void NotifyOwner();
    bool IsEmpty() const;
    double GetPointSetEndTime() const;
    u32 GetMemorySize() const;
    void UpdateWidgetPosition(bool reset);

    // Keyframes.
    double GetFirstKeyframeTime(bool selected, u32* kind) const;
    double GetNextKeyframeTime(double t, bool selected, u32* kind) const;
    void DeleteKeyframe(double t, bool selected);
    void DeleteKeyframeAtCurrentTime(bool selected);
    void MoveKeyframe(double from, double to, bool selected);
    void RemoveAnimation(bool selectedOnly);
    void OffsetTime(double offset, bool skipStatic);
    void RemapTimes(const CMvTimeMapper& mapper, bool forward, bool skipStatic);

    void WriteXML(CMvString& out, u32 indent, bool animated) const;
    static CContour* CreateFromXML(CMvXMLFile& file, CMvError** errors);

    // Shape building.
    void BuildParametricShape(u32 kind, const double size[2], double midpoint, double roundness, double feather);
    void Flatten();
    void Tessellate();
    double Area();
    void DeleteVertices();
    void DeletePrimitives();
    void ReleaseCaches();  // every outline cache and the tessellator
    // Span array of the current line, sorted by right x.
    void InsertSpan(const SSpan& span);
    // The band's coverage at x inside a span.
    static float SpanProfile(const SSpan& span, float x);
    // The triangle set of the GPU triangle kernel (size the raster's).
    void BuildRasterTriangles(const u32 size[2], const double scale[2], const double offset[2]);
    // Edits of the chosen points (all, or the selected ones), about the
    // widget's centre and in its frame where they turn or scale.
    void Move(const double delta[2], bool selectedOnly, bool includeUnkeyed);
    void Scale(const double factors[2], bool selectedOnly, bool includeUnkeyed);
    void Shear(const double factors[2], bool selectedOnly, bool includeUnkeyed);
    void Rotate(double angle, bool selectedOnly, bool includeUnkeyed);
    // Moves outer points outward along the miter normal by amount.
    void GrowBand(double amount, bool selectedOnly, bool includeUnkeyed);
    // Even crossings of the control polygon ahead along from -> to.
    bool IsOutwardDirection(const double from[2], const double to[2]) const;
    // A point inside the inner outline (even-odd), drawn from generator
    // when one is given.
    bool RandomInsidePoint(double out[2], std::mt19937_64* generator = nullptr);
    // Shape keys: BeginShapeKey, fill the new set, EndShapeKey with the
    // flag BeginShapeKey reported.
    void BeginShapeKey(bool* interpolateInto);
    void EndShapeKey(bool interpolateInto);
    void NewShapeKeyFromContour(const CContour& other);
    void NewShapeKeyWithPreset(u32 kind, const double size[2]);
    void KeyPointsAtCurrentTime(bool selectedOnly);
    void CopyKeyframe(double from, double to, bool interpolateInto);
    // Joint simplification of the inner positions and tangents of the set
    // in force at to; removable keys go from all of its pairs' curves.
    void SimplifyKeys(double from, double to, double tolerance);
    // Selection (modes 0 replace, 1 add, 2 remove, 3 toggle; which 0 inner,
    // 1 outer, 2 both), hit tests and point edits.
    bool HasSelection() const;
    bool IsNearPoint(const double point[2], double radius, u32 which, bool selectedOnly) const;
    void SelectAll(bool on);
    void SelectNearest(const double point[2], double radius, u32 mode, u32 which);
    void SelectInRect(const double cornerA[2], const double cornerB[2], u32 mode, u32 which);
    void MoveSelected(const double delta[2], bool includeUnkeyed);
    void DeleteSelected(bool includeUnkeyed);
    void SetPointType(bool spline, bool smooth, bool includeUnkeyed);
    void SelectAllAndSetPointType(bool spline, bool smooth, bool includeUnkeyed);
    bool PickHandle(const double query[2], double radius, u32 which);
    void MoveActiveTangent(const double delta[2], bool notify);
    void GetFalloff(double* exponent, double* weight, bool* mixed, bool selectedOnly) const;
    void AdjustFalloff(double exponent, double weight, bool selectedOnly, bool includeUnkeyed);
    // The nearest outline position within maxDistance, with its segment's
    // point-pair node and t; else the query itself and no node.
    CMv2Vector ClosestPoint(const double query[2], double maxDistance, bool inner, CMvListNode** node, double* t);
    // A new pair after node's, keeping the outline at every key time.
    CMvListNode* InsertPointPair(CMvListNode* node, double t);
    void AddPoint(const double point[2], double maxDistance, u32 which);
    // Outlines, points and handles over a viewer (rectangles as left, top,
    // right, bottom); points and handles only for the active contour.
    void Draw(const i32 viewport[4], const i32 source[4], const double scale[2], bool active, bool keysOnly);
    // Band quads and inner primitives in immediate mode (rectangles as
    // left, top, right, bottom; textures: two rectangles).
    void RenderOpenGL(const i32 destination[4], const i32 source[4], const double scale[2], const i32 textures[8],
                      float level, bool invert);

    IMvKeyframeOwner* owner = nullptr;
    double currentTime = 0.0;
    u8 positive = 1;
    CMvList<SPointSet> pointSets;  // owned
    SPointSet* selectionSet = nullptr;
    SPointSet* currentSet = nullptr;
    CPointPair* activePair = nullptr;
    u8 activeInner = 0;
    u8 activeNext = 0;
    u8 outlineValid = 0;
    CMvList<SVertexPair> vertices;  // owned
    double bounds[4] = {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    u8 tessellationValid = 0;
    void* tessellator = nullptr;  // GLU tessellator, made on first use
    SPrimitive* currentPrimitive = nullptr;
    CMvList<SPrimitive> primitives;  // owned
    CMvList<CMv2Vector> extraPoints;  // owned
    SSpan* spans = nullptr;
    u32 spanCount = 0, spanCapacity = 0;
    // The ring's cells bucketed by the pixel rows they reach, so that a line
    // visits only its own cells (in ring order); rebuilt after each Flatten.
    struct SCellIndex {
      bool valid = false, usable = false;
      double base = 0.0;
      std::vector<SVertexPair*> ring;
      std::vector<u32> rowStart, cells;
    } cellIndex;
    CWidget* widget = nullptr;
    // GPU triangle set: 18 floats a triangle, bins of 256 words per tile and layer.
    u8 rasterBuilt = 0;
    double rasterTransform[4] = {0, 0, 0, 0};
    u32 rasterSize[2] = {0, 0};
    std::vector<float> rasterTriangles;
    u32 rasterTriangleCount = 0;
    std::vector<u32> rasterBins;
    i32 tilesAcross = 0, tilesDown = 0;
    u32 binLayers = 0;

   private:
    void RemovePointSet(CMvListNode* node);
    template <class Map>
    void EditChosen(bool selectedOnly, bool includeUnkeyed, const Map& position, const Map& linear, bool tangents);
    void MapInWidgetFrame(const double m[4], bool selectedOnly, bool includeUnkeyed);
    void AddRasterTriangle(const double* a, const double* b, const double* c, const float attributes[9]);
    void SubdivideSegment(const CPointPair& p, const CPointPair& q, CMvListNode* a, CMvListNode* b, double t0,
                          double t1, u32 depth);
    SVertexPair* NewVertex(const CPointPair& p, double t);
    u32 m_vertexBudget = 0;
    void SetCurrentSet(SPointSet* s) { selectionSet = currentSet = s; }
  };

  MV_DECLARE_CLASS_TYPE_ID()
  explicit CMvShadingMask(u32 kind = kFree);
  CMvShadingMask(const CMvShadingMask& other);
  CMvShadingMask& operator=(const CMvShadingMask&) = delete;
  ~CMvShadingMask() override;

  // IMvXMLObject
  void WriteXML(CMvString& out, u32 indent) override;
  IMvXMLObject* Clone() override;
  void Release() override;
  // IMvXMLObjectFactory
  IMvXMLObject* CreateFromXML(CMvXMLFile& file) override;
  static CMvShadingMask* CreateFromXML(CMvXMLFile& file, CMvError** errors);
  void WriteContoursXML(CMvString& out, u32 indent, bool animated) const;

  // CMvUndoData
  u32 GetMemorySize() override;

  // CMvKeyframeEditorInterface
  CMvUndoData* GetUndoData() override;
  void RestoreUndoData(CMvUndoData* record) override;
  bool HasKeyframes() override;
  double GetFirstKeyframeTime(u32* kind) override;
  double GetNextKeyframeTime(double t, u32* kind) override;
  void DeleteKeyframe(double t) override;
  void MoveKeyframe(double from, double to) override;
  void SetOwner(IMvKeyframeOwner* owner) override;
  IMvKeyframeOwner* GetOwner() override;

  void MakeDataUnique();
  void NotifyChanged();
  bool IsEmpty() const;
  void SetTime(double t);
  void SetActiveContour(u32 index);
  void Clear();
  void OffsetTime(double offset, bool skipStatic, bool notify);
  void RemapTimes(const CMvTimeMapper& mapper, bool forward, bool skipStatic, bool notify);

  // Shape building and rasterising.
  void PrepareRaster(const i32 rect[4], bool forGpu);
  void BuildShapes(const u32 size[2]);
  void RasterizeLine(double y, double xStart, double xEnd, u32 width, u32 row, float* buffer, bool collectSpans);
  void RasterizeContourLine(CContour* contour, double y, double xStart, double xEnd, u32 width, u32 row,
                            float* buffer, bool collectSpans);
  // Rows firstRow .. firstRow + rowCount - 1 of buffer on up to `threads`
  // threads (the calling one among them): row firstRow + r gets exactly what
  // RasterizeLine((yFirst + r) * yScale + yOffset, xStart, xEnd, width,
  // firstRow + r, buffer, false) writes there. Contour spans and the
  // mask's fill arrays are left as they were. False when *cancel became
  // non-zero (rows done by then stay written, others untouched) or memory
  // ran out; small bands run on the calling thread alone. With clearRows
  // each row is set to 0 just before (the band need not be cleared: this
  // is faster than clearing it first), and rows left undone are set to 0.
  bool RasterizeRows(double yFirst, double yScale, double yOffset, double xStart, double xEnd, u32 width,
                     u32 firstRow, u32 rowCount, float* buffer, u32 threads,
                     const std::atomic<u8>* cancel = nullptr, bool clearRows = false);
  // The threads a whole-image RasterizeRows is worth: the cores this
  // process may use, at most 8.
  static u32 RasterThreads();
  const CContour::SSpan* GetGpuSpans() const { return static_cast<const CContour::SSpan*>(m_spans); }
  // GPU rasterisation into a device buffer of floats. Results: 0, the
  // binding or launch result, or 0xA00F0001 for a missing buffer, module,
  // kernel or copy, or span tables that do not fit.
  u32 LaunchShadingMaskKernel(GBR::DeviceRef device, u64 output);
  void RenderOpenGL(const i32 destination[4], const i32 source[4], const i32 size[2], const i32 textures[8],
                    float level, bool invert);
  void Draw(const i32 viewport[4], const i32 source[4], const i32 size[2], bool keysOnly);
  // which 0 inner, 1 outer, else the nearer (the outer on a tie).
  CMv2Vector SnapToActiveContour(const double query[2], double maxDistance, u32 which);
  u32 RasterizeOnGPU(GBR::DeviceRef device, u64 output, u32 width, u32 height, const double scale[2],
                     const double offset[2], bool half);
  u32 LaunchRasterizationKernel(CContour* contour, GBR::DeviceRef device, u64 output, u32 width, u32 height,
                                const double scale[2], const double offset[2], bool half);

  CData* GetData() const { return m_data; }
  const CMvString& GetName() const { return m_name; }
  u32 GetKind() const { return m_kind; }

  CMvString m_name;
  CData* m_data;
  double m_referenceWidth = 0.0, m_referenceHeight = 0.0;
  u32 m_kind;
  // GPU raster tables, empty until a rasterisation asks for them.
  u32* m_rowTable = nullptr;
  void* m_spans = nullptr;
  u32 m_spanCapacity = 0, m_spanCount = 0;
  u32 m_rasterWidth = 0, m_rasterHeight = 0;
  double m_lineStartX = 0.0, m_lineEndX = 0.0;
  double m_midpoint = 50.0, m_roundness = 0.0, m_feather = 50.0;
  double m_builtMidpoint = DBL_MAX, m_builtRoundness = DBL_MAX, m_builtFeather = DBL_MAX;
  u32 m_builtSize[2] = {0, 0};
  u32 m_rowsStored = 0;  // highest row-table entry written since PrepareRaster
  float* m_fillScratch = nullptr;  // per-line work of the row fill
  u32 m_fillScratchSize = 0;
  std::vector<u32> m_fillOrder;  // the fill's span order and active list
  std::vector<float> m_pixelXs;  // x of every pixel of a row, as the fill accumulates it
  float m_pixelXStart = 0.f, m_pixelDx = 0.f;

 private:
  void FreeGpuTables();
  CContour* Active() const { return m_data->m_active; }
  bool ActiveSelected() const;
};

}  // namespace Tinctor
