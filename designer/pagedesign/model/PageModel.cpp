#include "designer/pagedesign/model/PageModel.h"

#include "designer/json/myJasonConverter.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"

void RegisterPageModel()
{
    for (ravik::TypeInfo const* type : {&CPageProject::StaticType(), &CPage::StaticType(), &CPageElement::StaticType()})
        myJasonConverter::RegisterDesignClass(*type);
}
