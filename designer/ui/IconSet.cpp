#include "designer/ui/IconSet.h"

#include "ravik/ui/Picture.h"

#include <QtGlobal>

// The artwork is drawn at build time and linked in as a Qt resource; a
// static library drops a resource nobody names, so it is named here.
static int initArtwork()
{
    Q_INIT_RESOURCE(icons);
    return 0;
}
static int const artworkReady = initArtwork();

namespace IconSet {

namespace {

Loader& loader()
{
    static Loader instance = &ravik::Picture::_OpenFromApp;
    return instance;
}

} // namespace

void SetLoader(Loader replacement)
{
    loader() = std::move(replacement);
}

// Fills the slot on the first load that yields a picture.
static std::shared_ptr<ravik::Picture> load(std::shared_ptr<ravik::Picture>& slot, QString const& name)
{
    if (!slot)
        slot = loader()(name);
    return slot;
}

} // namespace IconSet

#define QV_ICON(name)                                                  \
    std::shared_ptr<ravik::Picture> name()                             \
    {                                                                  \
        static std::shared_ptr<ravik::Picture> slot;                   \
        return IconSet::load(slot, QStringLiteral(#name));             \
    }
#include "designer/ui/IconNames.h"
#undef QV_ICON
