#pragma once

#include "ravik/core/Object.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CGrid;
class CTransition;
namespace ravik {
class Picture;
}

// One frame of a sequence: the merged cells of a snapshot of the project.
// It owns its grid, which shares no cell with any layer.
class CSequenceFrame : public ravik::Object {
    RAVIK_OBJECT
public:
    std::shared_ptr<CTransition> transitionIn;
    std::shared_ptr<CTransition> transitionOut;
    std::shared_ptr<CGrid> gridPixel;
    QString name;
    bool visible = false;
    // The page the sequence view drew last.
    std::shared_ptr<ravik::Picture> pictureSequenceFrame;
    // A second grid of the frame, kept in memory only: it is not one of the
    // properties a document holds.
    std::shared_ptr<CGrid> gridPixelSaved;
};

// A named list of sequence frames in playing order.
class CSequence : public ravik::Object {
    RAVIK_OBJECT
public:
    std::vector<std::shared_ptr<CSequenceFrame>> arrayFrames;
    std::int64_t fps = 10;
    QString name;
    bool visible = false;

    // The index of the first sequence frame of that name (letter case
    // ignored), or -1.
    virtual std::int64_t Frame_GetID(QString const& frameName) const;
};
