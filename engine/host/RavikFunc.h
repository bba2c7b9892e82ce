#pragma once

#include "engine/script/Function2.h"
#include "ravik/rvk/Object.h"

#include <memory>
#include <string>
#include <utility>

namespace qv2core {

namespace RI20 {
class Value;
}

// A script function whose code lives in the application: a plain host
// function, or a method of a framework object (the caller). A script call
// maps its arguments to the names of the parameter text (as native
// functions do) and hands the host code one RI20.Value holding that map;
// the RI20.Value it answers with is the call's result.
class RavikFunc : public Function2 {
public:
    // A plain host function: takes the parameter map, returns the result.
    using HostFunction = std::shared_ptr<RI20::Value> (*)(std::shared_ptr<RI20::Value> const& params);

    RavikFunc() { setParameterView(params_); }
    RavikFunc(RavikFunc const&) = delete;
    RavikFunc& operator=(RavikFunc const&) = delete;

    // The entry: a HostFunction without a caller, the method's description
    // (an rvk::MethodDescription) with one.
    void setFunc(void const* entry) { entry_ = entry; }
    void const* entry() const { return entry_; }
    void setCaller(std::shared_ptr<rvk::Object> caller)
    {
        caller_ = std::move(caller);
        weakCaller_.reset();
        isMethod_ = caller_ != nullptr;
    }
    // The caller is then held weakly: for methods that an object stores in
    // its own members, which would otherwise keep the object forever. A
    // call after the object went is an error.
    void holdCallerWeakly()
    {
        if (caller_)
            weakCaller_ = std::exchange(caller_, nullptr);
    }
    std::shared_ptr<rvk::Object> caller() const { return caller_ ? caller_ : weakCaller_.lock(); }
    void setParams(std::string text);
    std::string const& params() const { return params_; }

    PNewValue execute(PNewValue& args) override;
    bool isExecutable() const override { return entry_ != nullptr; }
    void* get() override { return const_cast<void*>(entry_); }
    // V_POINTER gives the caller (a std::shared_ptr<rvk::Object>).
    bool getAs(void* out, vtype const& type) const override;
    Value2* clone() const override;
    void ostrOpHelper(std::ostream& stream, unsigned short const& level) const override;

private:
    void const* entry_ = nullptr;
    std::shared_ptr<rvk::Object> caller_;
    std::weak_ptr<rvk::Object> weakCaller_;
    // A method of the caller (entry_ describes it), not a plain function.
    bool isMethod_ = false;
    std::string params_;
};

} // namespace qv2core
