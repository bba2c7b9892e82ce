#include "designer/pagedesign/model/CTimer.h"

#include "designer/pagedesign/model/CPageElement.h"
#include "ravik/core/Introspection.h"

ravik::TypeInfo const& CTimer::StaticType()
{
    static ravik::TypeInfo const info(
        QStringLiteral("CTimer"), &Timer::StaticType(), ravik::makeFactory<CTimer>(),
        {ravik::property<CTimer, std::shared_ptr<CPageElement>>(
            QStringLiteral("element"), [](CTimer const& t) { return t.element(); },
            [](CTimer& t, std::shared_ptr<CPageElement> e) { t.element(e); })});
    return info;
}

CTimer::CTimer()
{
    Action.AddHandler([this](ravik::Timer&) {
        std::shared_ptr<CPageElement> const watched = element_.lock();
        if (!watched)
            return;
        watched->isError = true;
        if (expired_)
            expired_();
    });
}
