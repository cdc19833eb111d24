// The document's named XObjects: making page images, sharing identical ones, lookups.
#include <future>
#include <string>
#include <system_error>

#include "pdf/pdf_document.h"
#include "pdf/pdf_text.h"
#include "platform/gdi/bitmap.h"
#include "platform/jpeg/gdiplus.h"

namespace {

// Encodes the picture into the image on a helper thread while the caller goes on, for the
// fingerprint need not wait for it. The helper touches only
// the image's data and the picture; get() joins it. Without a thread it encodes at once.
class BackgroundJpeg {
public:
    // The thread keeps references to both arguments, so the image and the picture must outlive
    // this object.
    BackgroundJpeg(TPdfImage& image, const TGdipJpegPicture& picture) {
        // Nothing to encode counts as success: no thread starts, and get() returns true.
        if (picture.Empty()) {
            done_ = true;
            return;
        }
        try {
            // The explicit async policy matters: the default one may defer the work until get(),
            // and nothing would run beside the fingerprint. std::async raises system_error when no
            // thread can be started.
            result_ = std::async(std::launch::async,
                                 [&image, &picture] { return image.EncodeJpeg(picture); });
        } catch (const std::system_error&) {
            done_ = image.EncodeJpeg(picture);
        }
    }
    // Reached without get() when the caller returns early or throws; waiting here keeps the image
    // and the picture alive until the helper is done with them.
    ~BackgroundJpeg() {
        if (result_.valid()) result_.wait();
    }
    // To be called once: the future is no longer valid after its get(). An exception raised in the
    // helper comes out here.
    bool get() { return result_.valid() ? result_.get() : done_; }

private:
    std::future<bool> result_;
    // The outcome when no helper thread was started.
    bool done_ = false;
};

}  // namespace

std::string TPdfDocument::AddBitmapImage(TBitmap* bitmap) {
    if (!bitmap) return {};
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    RefuseEmptyPage(width, height);
    // A device or custom bitmap is made pf24bit before anyone reads its rows.
    if (bitmap->PixelFormat() == pfDevice || bitmap->PixelFormat() == pfCustom)
        bitmap->SetPixelFormat(pf24bit);
    // With three items in the list the name is VexImg3. When an existing image is shared nothing
    // is appended, so the next new image takes this number.
    const std::string name = "VexImg" + std::to_string(xobjectList_->ItemCount());

    // Quality 0 selects the lossless form. Here the lookup comes before the image is made, so a
    // repeated page costs only its fingerprint.
    if (JpegQuality == 0) {
        const TPdfFingerprint fingerprint =
            NoImageFingerprint ? TPdfFingerprint{} : BitmapFingerprint(*bitmap);
        if (!NoImageFingerprint) {
            std::string existing = FindImageByFingerprint(fingerprint, width, height);
            if (!existing.empty()) return existing;
        }
        std::unique_ptr<TPdfImage> image = TPdfImage::Create(*this, *bitmap);
        image->SetFingerprint(fingerprint);
        AddXObject(name, std::move(image));
        return name;
    }

    TGdipJpegPicture picture;
    picture.Assign(*bitmap);
    std::unique_ptr<TPdfImage> image = TPdfImage::PrepareJpeg(*this, picture);
    TPdfFingerprint fingerprint;
    bool encoded = false;
    {
        // Declared after the image and the picture and so destroyed before them: the early return
        // below joins the helper first.
        BackgroundJpeg jpeg(*image, picture);
        if (!NoImageFingerprint) {
            fingerprint = BitmapFingerprint(*bitmap);
            std::string existing = FindImageByFingerprint(fingerprint, width, height);
            // An identical page was stored already: this encoding is dropped unused.
            if (!existing.empty()) return existing;
        }
        encoded = jpeg.get();
    }
    // Only after get(), when the helper has stopped writing to the image. A failed encoding raises
    // here, before the image is entered in the document.
    image->CompleteJpeg(encoded);
    image->SetFingerprint(fingerprint);
    RegisterXObject(xref_->Add(std::move(image)), name);
    return name;
}

// The page brings its own fingerprint, so no pixels are needed. TPdfPagePipeline compares the
// XObject count before and after this call to tell a new image from a shared one.
std::string TPdfDocument::AddEncodedJpegImage(const TEncodedJpegPage& page) {
    const std::string name = "VexImg" + std::to_string(xobjectList_->ItemCount());
    if (!NoImageFingerprint) {
        std::string existing = FindImageByFingerprint(page.fingerprint, page.width, page.height);
        if (!existing.empty()) return existing;
    }
    RegisterXObject(xref_->Add(TPdfImage::FromEncodedJpeg(*this, page)), name);
    return name;
}

std::string TPdfDocument::AddBitmapImage(TBitmap& bitmap, const TPdfRect& target) {
    std::string name = AddBitmapImage(&bitmap);
    if (!name.empty()) canvas_->DrawXObject(target.X, target.Y, target.Width, target.Height, name);
    return name;
}

// The size is compared too because the fingerprint covers bytes, not dimensions: blank 24-bit
// pages of 100 x 200 and 200 x 100 pixels both mix the same 60000 bytes. A zero fingerprint means
// none was taken and matches nothing.
std::string TPdfDocument::FindImageByFingerprint(const TPdfFingerprint& fingerprint, int width,
                                                 int height) const {
    if (fingerprint.IsZero()) return {};
    for (int i = 0; i < xobjectList_->ItemCount(); ++i) {
        const auto* image = dynamic_cast<const TPdfImage*>(xobjectList_->ItemAt(i));
        if (!image || image->PixelWidth() != width || image->PixelHeight() != height ||
            !(image->Fingerprint() == fingerprint))
            continue;
        const TPdfName* name = image->Dictionary().NameByKey("Name");
        if (name && !name->Value.empty()) return name->Value;
    }
    return {};
}

// Returns the object's index in the list, or -1 when it already has a name, which it then keeps.
int TPdfDocument::RegisterXObject(TPdfXObject* object, std::string_view name) {
    if (!object) throw EPdfInvalidValue("RegisterXObject: no AObject");
    if (object->Dictionary().TypeName() != "XObject")
        throw EPdfInvalidValue("RegisterXObject: no XObject");
    // A direct object through a plain pointer has another owner; the owning overload enters it.
    if (object->Kind() != TPdfObjectKind::Indirect) throw EPdfInvalidOperation("RegisterXObject");
    if (object->Dictionary().HasKey("Name")) return -1;
    if (FindXObject(name)) throw EPdfInvalidValue("RegisterXObject: dup name " + std::string(name));
    const int index = xobjectList_->AppendItem(static_cast<TPdfObject*>(object));
    // FindXObject compares this key, so the object can be found by name only from here on.
    object->Dictionary().PutName("Name", name);
    return index;
}

int TPdfDocument::RegisterXObject(std::unique_ptr<TPdfXObject> object, std::string_view name) {
    if (!object) throw EPdfInvalidValue("RegisterXObject: no AObject");
    if (object->Dictionary().TypeName() != "XObject")
        throw EPdfInvalidValue("RegisterXObject: no XObject");
    return RegisterXObject(xref_->Add(std::move(object)), name);
}

// The name and the dictionary are checked before xref_ takes the image, so a refused one leaves no
// entry in the cross-reference table.
int TPdfDocument::AddXObject(std::string_view name, std::unique_ptr<TPdfXObject> image) {
    if (FindXObject(name)) throw EPdfInvalidValue("AddXObject: dup name " + std::string(name));
    if (!image || image->Dictionary().TypeName() != "XObject" ||
        !image->Dictionary().HasKey("Subtype"))
        throw EPdfInvalidValue("AddXObject: invalid TPdfImage " + std::string(name));
    return RegisterXObject(xref_->Add(std::move(image)), name);
}

TPdfXObject* TPdfDocument::FindXObject(std::string_view name) const {
    for (int i = 0; i < xobjectList_->ItemCount(); ++i) {
        auto* object = dynamic_cast<TPdfXObject*>(xobjectList_->ItemAt(i));
        if (!object) continue;
        const TPdfName* own = object->Dictionary().NameByKey("Name");
        if (own && own->Value == name) return object;
    }
    return nullptr;
}
