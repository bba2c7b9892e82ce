#pragma once

#include "ravik/core/Color.h"
#include "ravik/core/Object.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CFrame;
class CGrid;
class CSequence;
class CSequenceFrame;

// The document of the LED-matrix designer: a matrix of rowCount rows and
// columnCount columns, the layout grid that gives each LED its place on the
// canvas and its number in the strip's chain, the frames (index 0 "Layout",
// 1 "Background", then "Frame n") and the sequences. Geometry is in canvas
// pixels at magnification 1. The class and property names, "wMargain" and
// "hMargain" among them, are stored in LED design documents.
class CNeoProject : public ravik::Object {
    RAVIK_OBJECT
public:
    // The most rows and the most columns a project has; a layout grid of
    // more is neither built nor read from a document.
    static constexpr std::int64_t MaxRowsOrColumns = 1024;

    std::vector<std::shared_ptr<CFrame>> arrayFrames;
    std::shared_ptr<CGrid> gridLayout;
    std::int64_t rowCount = 0;
    std::int64_t hMargain = 10;
    std::int64_t pixSize = 20;
    std::int64_t pixSpacing = 2;
    std::int64_t columnCount = 0;
    std::int64_t wMargain = 10;
    std::int64_t width = 0;
    std::int64_t height = 0;
    QString dateString;
    std::int64_t version = 0;
    QString name;
    QString device;
    QString driver;
    ravik::Color defaultColor;
    std::vector<std::shared_ptr<CSequence>> arraySequences;
    // How the chain runs through the matrix from LED 0 at the top left: 0 row
    // by row, 1 rows in serpentine, 2 column by column, 3 columns in
    // serpentine; any other value builds an empty layout grid.
    std::int64_t countDirection = 0;

    // A fresh project of that size: no frames but "Layout", "Background"
    // and "Frame 0" (the last two with one empty layer each), a new layout
    // grid, width and height from the sizes; the sequences stay.
    // OutOfBoundsException, before anything changes, for more than
    // MaxRowsOrColumns rows or columns.
    virtual void Init(std::int64_t rows, std::int64_t columns);
    // Rebuilds the layout grid from the present settings; nothing else
    // changes.
    virtual void Init();

    // Appends a frame named by its index: "Layout", "Background", then
    // "Frame " and the index less 2.
    virtual void Frame_Add();
    // OutOfBoundsException for an index that names no frame.
    virtual void Frame_Remove(std::int64_t index);
    virtual void ThumbNail_Frame();
    virtual void ThumbNail_Layer();
    // Inserts a new frame at the index (0 to the number of frames;
    // OutOfBoundsException otherwise) and renumbers the "Frame" names from
    // there on.
    virtual void Frame_Insert(std::int64_t index);
    // The frame at the index; nullptr for -1 and past the end.
    virtual std::shared_ptr<CFrame> Frame_Get(std::int64_t index) const;
    virtual void Frame_Clear(std::int64_t index);

    // Merges every visible layer of every visible frame (later layers and
    // frames in front) into a new sequence frame of that name, appended to
    // the named sequence, which is made when there is none.
    virtual void Sequence_AddFrame(QString const& sequenceName, QString const& frameName);
    virtual void Sequence_Add(QString const& sequenceName);
    // Removes the first sequence of that name; nothing when there is none.
    virtual void Sequence_Delete(QString const& sequenceName);
    // Removes the first sequence frame of that name from the first sequence
    // of that name; nothing when either is missing.
    virtual void Sequence_DeleteFrame(QString const& sequenceName, QString const& frameName);
    // The index of the first sequence of that name (letter case ignored),
    // or -1.
    virtual std::int64_t Sequence_GetID(QString const& sequenceName) const;
    virtual std::shared_ptr<CSequence> Sequence_Get(std::int64_t index) const;
    virtual std::shared_ptr<CSequenceFrame> Sequence_GetFrame(std::shared_ptr<CSequence> const& sequence,
                                                              std::int64_t index) const;

    // The distance from one row or column of LEDs to the next.
    std::int64_t step() const { return pixSize + pixSpacing; }

private:
    void DefaultGrid();
};
