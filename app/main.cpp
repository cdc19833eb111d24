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
        result = application.exec();
    }
    GdiplusShutdownLayer();
    return result;
}
