#include "LoadToolBarResource.h"

#include "MainToolBar.h"
#include "toolbar128.h"

namespace {

const int SEPARATOR_WIDTH = 8;

} // namespace

bool LoadToolBarResource(CMainToolBar& toolbar, int nID)
{
    const uint16_t* words = nullptr;
    int count = 0;
    if (!FindToolBarResource(nID, &words, &count))
        return false;
    return LoadToolBarResource(toolbar, words, count, nID);
}

// The version word is not looked at. The image size is set after the
// buttons and before the images, the order the toolbar expects.
bool LoadToolBarResource(CMainToolBar& toolbar, const uint16_t* words, int count, int nBitmapID)
{
    if (!words || count < 4)
        return false;
    const int n = words[3];
    int nImage = 0;
    bool bFailed = false;
    for (int i = 0; i < n && !bFailed; ++i) {
        if (4 + i >= count) {
            bFailed = true;
        } else if (words[4 + i] == 0) {
            bFailed = toolbar.AddSeparator(SEPARATOR_WIDTH) < 0;
        } else {
            bFailed = toolbar.AddButton(words[4 + i], nImage) < 0;
            ++nImage;
        }
    }
    if (bFailed)
        return false;
    toolbar.SetBitmapSize(QSize(words[1], words[2]));
    return toolbar.AddBitmap(nImage, nBitmapID) >= 0;
}
