#pragma once

#include "ravik/core/Object.h"

#include <cstdint>
#include <memory>

class CFrame;
class CGrid;
class CSequenceFrame;

// The transition record that frames, layers and sequence frames carry in
// documents. Its settings are kept and stored as they are; no operation
// gives them a visible effect. A transition may be shared by several
// holders (a cloned layer keeps its source's), and documents keep the
// sharing.
class CTransition : public ravik::Object {
    RAVIK_OBJECT
public:
    // Stored as plain 64-bit numbers; a document may hold any number.
    enum class transEffect : std::int64_t { none = 0, wipe = 1 };
    enum class move : std::int64_t { direction0 = 0, direction1 = 1, direction2 = 2, direction3 = 3, direction4 = 4 };

    transEffect transitionEffect = transEffect::none;
    std::int64_t delay = 0;
    std::shared_ptr<CSequenceFrame> frameSrc;
    std::shared_ptr<CSequenceFrame> frameDest;
    std::shared_ptr<CGrid> arrayFrames;
    std::int64_t startRow = -1;
    std::int64_t startColumn = -1;
    std::int64_t endColumn = -1;
    std::int64_t endRow = -1;
    std::int64_t frameCount = -1;
    move moveTo = move::direction0;

    // Has no effect.
    virtual void Init(std::shared_ptr<CFrame> const& from, std::shared_ptr<CFrame> const& to);
    // Runs the wipe for a wipe transition, nothing otherwise.
    virtual void Generate();

private:
    // Produces nothing and changes nothing.
    void Do_Wipe();
};
