// The script machine's binding of a call's parameters (PARAM, PARAMREF,
// PARAMS and PARAMSREF): the name on top of the stack takes the next
// argument, or the rest of them, from the caller's slots or from the run's
// parameter list.
#include "engine/script/Machine.h"
#include "engine/script/MachineInline.h"
#include "engine/script/MachineRules.h"
#include "engine/script/MachineShared.h"

namespace qv2core {
namespace {

using bytecode::Op;
using namespace machine;

} // namespace

// Binds the parameter named on top of `x`'s stack (which stays there for
// the caller to drop); false when an argument was too large to copy.
bool Machine::bindParameter(IExec* x, Op op)
{
    Register& name = x->stack_[static_cast<std::size_t>(x->top_)];
    if (name.kind() != K_BORROWED || x->scopes_.empty())
        return true;
    int const slot = x->scopes_.front() == x->rootSlot_
                         ? x->unit_->slotOf(name.data.borrowed)
                         : -1;
    Register& parameter = slot >= 0 ? x->rootVariable(static_cast<std::uint32_t>(slot))
                                    : x->scopeEntry(scopeMap(x, x->scopes_.front()), name.data.borrowed);
    // With the root scope the only one, a look-up of the name finds
    // this entry until a scope closes: it goes into the name cache,
    // so a call's first use of a parameter needs no search.
    if (x->scopes_.size() == 1)
        x->cacheSlot(name.data.borrowed) = {name.data.borrowed, &parameter, x->scopeEpoch_};
    releaseInline(parameter);
    bool byReference = op == Op::PARAMREF || op == Op::PARAMSREF;
    bool rest = op == Op::PARAMS || op == Op::PARAMSREF;
    if (op == Op::PARAMSREF)
        x->restByReference_ = name.data.borrowed;
    bool fits = true;
    if (IExec* caller = x->caller_) {
        // Arguments are the caller's slots above its call mark.
        std::int64_t first = static_cast<std::int64_t>(caller->argMarks_.back()) + x->argIndex_;
        auto take = [&](Register& into, Register& argument) QV_INLINE {
            if (byReference && argument.kind() == K_REF)
                into = argument;
            else if (!copyArgument(into, follow(argument)))
                fits = false;
        };
        if (!rest) {
            if (first <= caller->top_)
                take(parameter, caller->stack_[static_cast<std::size_t>(first)]);
            ++x->argIndex_;
        } else {
            auto* array = new RegVector;
            for (std::int64_t i = first; i <= caller->top_ && fits; ++i) {
                array->emplace_back();
                take(array->back(), caller->stack_[static_cast<std::size_t>(i)]);
            }
            parameter.data.array = array;
            parameter.tag = K_ARRAY;
        }
    } else {
        Register& list = resolveRegister(x->params_, true);
        bool isList = list.kind() == K_LIST;
        if (!rest) {
            if (isList && !list.data.list->empty()) {
                Register& front = list.data.list->front();
                if (byReference)
                    parameter = front;
                else if (!boundedCopy(parameter, follow(front)))
                    fits = false;
                if (!byReference)
                    CleanReg(front);
                list.data.list->pop_front();
            }
        } else if (x->params_.kind() == K_REF) {
            // The rest of a list the run does not own is copied.
            if (isList && !boundedCopy(parameter, list))
                fits = false;
            release(x->params_);
        } else {
            if (isList)
                parameter = list;
            else
                CleanReg(list);
            x->params_.tag = 0;
        }
        if (rest && parameter.kind() != K_LIST && fits) {
            parameter.data.list = new RegList;
            parameter.tag = K_LIST;
        }
    }
    return fits;
}

} // namespace qv2core
