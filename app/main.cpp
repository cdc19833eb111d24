#include <QTimer>

#include "app/main_form.h"
#include "platform/jpeg/gdiplus.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
    GdiplusStartupLayer();
    int result = 0;
    {
        TApplication application(argc, argv);
        TApplication::LoadDesignFont();
        application.SetTitle(QStringLiteral("Velorin"));
        TForm1 form;
        form.show();
        // Asked once the main window stands, so the question and the windows it opens have
        // their owner on the screen.
        QTimer::singleShot(0, &form, [&form] { form.OfferUnsavedPages(); });
        result = application.exec();
    }
    GdiplusShutdownLayer();
    return result;
}
