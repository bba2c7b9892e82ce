#include "engine/host/RavikFunc.h"

#include "engine/binding/ParameterList.h"
#include "engine/host/Putils.h"
#include "engine/host/RI20Classes.h"
#include "engine/value/Error.h"

namespace qv2core {

void RavikFunc::setParams(std::string text)
{
    params_ = std::move(text);
    setParameterView(params_);
}

bool RavikFunc::getAs(void* out, vtype const& type) const
{
    if (Function2::getAs(out, type))
        return true;
    if (type != V_POINTER)
        return false;
    *static_cast<std::shared_ptr<rvk::Object>*>(out) = caller();
    return true;
}

Value2* RavikFunc::clone() const
{
    auto* copy = new RavikFunc;
    copy->entry_ = entry_;
    copy->caller_ = caller_;
    copy->weakCaller_ = weakCaller_;
    copy->isMethod_ = isMethod_;
    copy->setParams(params_);
    return copy;
}

void RavikFunc::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    if (!entry_)
        stream << "extern";
    stream << '(' << params_ << ')';
}

PNewValue RavikFunc::execute(PNewValue& args)
{
    if (!entry_)
        return PNewValue();
    if (args.Type() != V_LIST)
        return errorValue("Parameter error");
    if (putils::refusedInMessageCode("the host function (" + params_ + ")"))
        return putils::refusalValue();
    RegList& arguments = *args.Indirect(true).data.list;
    ParameterList parameters(params_);
    if (arguments.size() < parameters.size() || (!parameters.variadic() && arguments.size() > parameters.size()))
        return errorValue("Wrong number of params");

    auto params = std::make_shared<RI20::Value>();
    params->value() = parameters.bind(arguments);
    std::shared_ptr<RI20::Value> answer;
    if (isMethod_) {
        std::shared_ptr<rvk::Object> object = caller();
        if (!object)
            return errorValue("The object of this method is gone");
        auto const* method = static_cast<rvk::MethodDescription const*>(entry_);
        if (method->invoke)
            answer = method->invoke(object.get(), {rvk::Variant(params)}).ObjectValue<RI20::Value>();
    } else {
        answer = reinterpret_cast<HostFunction>(const_cast<void*>(entry_))(params);
    }
    // The answer is copied out: the host object that holds it may go as soon
    // as the call returns. Shared objects in it stay shared.
    return answer ? answer->value().clone() : PNewValue();
}

} // namespace qv2core
