// Windows: the system's own JPEG decoder through the Windows Imaging Component.
// Grayscale and colour pictures, baseline or progressive, come back as RGB;
// CMYK and YCCK pictures are refused, as are pictures too large to hold.
#include "picture/JpegDecoder.h"
#include "picture/JpegStructure.h"

#include <cstdio>
#include <limits>
#include <vector>

#include <objbase.h>
#include <wincodec.h>

namespace varnelo {

const JpegBackend kJpegBackend = JpegBackend::Wic;

namespace {

// Holds one reference to a COM object and releases it on every way out.
template <typename T> class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef &) = delete;
    ComRef &operator=(const ComRef &) = delete;
    ~ComRef()
    {
        if (object_)
            object_->Release();
    }
    T **Put() { return &object_; }
    T *operator->() const { return object_; }
    T *Get() const { return object_; }

private:
    T *object_ = nullptr;
};

// COM on this thread for the decoding's length. A thread already in another
// apartment (RPC_E_CHANGED_MODE) still has COM and is left as it was.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
    ~ComApartment()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

JpegError Failure(const char *step, HRESULT result)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return JpegError{std::string(step) + " (" + code + ")"};
}

std::variant<RgbImage, JpegError> DecodeWithWic(std::span<const std::uint8_t> data)
{
    ComRef<IWICImagingFactory> factory;
    HRESULT result =
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IWICImagingFactory, reinterpret_cast<void **>(factory.Put()));
    if (FAILED(result))
        return Failure("the imaging component is not available", result);

    // WIC only reads through the stream; the cast is for its signature.
    ComRef<IWICStream> stream;
    result = factory->CreateStream(stream.Put());
    if (SUCCEEDED(result))
        result = stream->InitializeFromMemory(const_cast<BYTE *>(data.data()),
                                              static_cast<DWORD>(data.size()));
    if (FAILED(result))
        return Failure("could not read the data", result);

    // The JPEG decoder by name, so that a PNG or BMP is refused as on Linux.
    ComRef<IWICBitmapDecoder> decoder;
    result = factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.Put());
    if (FAILED(result))
        return Failure("no JPEG decoder", result);
    result = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
    if (FAILED(result))
        return Failure("not a JPEG picture", result);

    ComRef<IWICBitmapFrameDecode> frame;
    result = decoder->GetFrame(0, frame.Put());
    if (FAILED(result))
        return Failure("the picture has no frame", result);

    UINT width = 0;
    UINT height = 0;
    result = frame->GetSize(&width, &height);
    if (FAILED(result))
        return Failure("the picture has no size", result);
    if (width == 0 || height == 0)
        return JpegError{"the picture is empty"};
    if (static_cast<std::int64_t>(width) * height > kMaxJpegPixels)
        return JpegError{"picture too large"};

    WICPixelFormatGUID format{};
    result = frame->GetPixelFormat(&format);
    if (FAILED(result))
        return Failure("the picture has no pixel format", result);
    if (IsEqualGUID(format, GUID_WICPixelFormat32bppCMYK))
        return JpegError{"CMYK pictures are not supported"};

    // Every source format converts to 32bppBGRA, even on Wine, which has no
    // path from 8bppGray to 24bppRGB; rows are repacked to RGB one at a time.
    ComRef<IWICFormatConverter> converter;
    result = factory->CreateFormatConverter(converter.Put());
    if (SUCCEEDED(result))
        result = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA,
                                       WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
    if (FAILED(result))
        return Failure("the picture cannot be converted to RGB", result);

    // Sizes are at most kMaxJpegPixels * 4 bytes, well within UINT.
    RgbImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(std::size_t{width} * height * 3);
    std::vector<BYTE> bgra(std::size_t{width} * 4);
    std::uint8_t *rgb = image.pixels.data();
    for (UINT y = 0; y < height; ++y) {
        const WICRect row{0, static_cast<INT>(y), static_cast<INT>(width), 1};
        result = converter->CopyPixels(&row, width * 4, width * 4, bgra.data());
        if (FAILED(result))
            return Failure("the picture is damaged", result);
        for (std::size_t x = 0; x < bgra.size(); x += 4) {
            *rgb++ = bgra[x + 2];
            *rgb++ = bgra[x + 1];
            *rgb++ = bgra[x];
        }
    }
    return image;
}

} // namespace

std::variant<RgbImage, JpegError> DecodeJpeg(std::span<const std::uint8_t> data)
{
    if (data.empty())
        return JpegError{"no data"};
    if (data.size() > std::numeric_limits<DWORD>::max())
        return JpegError{"picture too large"};
    // Some WIC decoders (Wine's) allocate and decode the whole picture as soon as
    // they are initialised, and others patch a truncated picture over with grey:
    // the size limit and the data's wholeness are checked before WIC sees it.
    const auto structure = ReadJpegStructure(data);
    if (const auto *error = std::get_if<JpegError>(&structure))
        return *error;
    const auto [width, height] = std::get<JpegFrameSize>(structure);
    if (width == 0 || height == 0)
        return JpegError{"the picture is empty"};
    if (std::int64_t{width} * height > kMaxJpegPixels)
        return JpegError{"picture too large"};
    // Outlives every COM object of DecodeWithWic, which are released on its return.
    const ComApartment apartment;
    if (!apartment.Usable())
        return JpegError{"COM could not be started"};
    return DecodeWithWic(data);
}

} // namespace varnelo
