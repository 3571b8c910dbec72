#pragma once
// Helpers shared by the tests: temporary folders, files, the real and the
// stand-in image tool.

#include <windows.h>
#include <objbase.h>

#include <optional>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "app/workpaths.h"
#include "convert/toolplace.h"

namespace testing_support {

// A new empty folder under the user's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const;

private:
    std::wstring path_;
};

// The folder of the running test program.
std::wstring exeDir();
// A fixture image made by the build (photo.jpg, photo.png, photo.bmp, photo.webp).
std::wstring fixture(const std::wstring& name);
// build/TiRVO.exe.
std::wstring programPath();

std::string readFile(const std::wstring& path);
void writeFile(const std::wstring& path, const std::string& bytes);
bool fileExists(const std::wstring& path);
std::uint64_t fileSize(const std::wstring& path);
FILETIME lastWriteTime(const std::wstring& path);
// The file's creation and last write times set as given (FILETIME steps);
// false when the system refused.
bool setFileTimes(const std::wstring& path, unsigned long long created, unsigned long long written);
// The FILETIME steps of a moment in UTC.
unsigned long long utcTicks(int year, int month, int day, int hour, int minute);
// Whether the file system here keeps a creation time it is given (Wine's
// does not: it shows another).
bool creationTimesAreKept(const std::wstring& folder);
// Puts the file's last write time the given number of hours in the past.
void ageFile(const std::wstring& path, int hours);
std::vector<std::wstring> listFiles(const std::wstring& dir);

// COM on the calling thread for the object's life.
class ComOnThisThread {
public:
    ComOnThisThread() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComOnThisThread() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComOnThisThread(const ComOnThisThread&) = delete;
    ComOnThisThread& operator=(const ComOnThisThread&) = delete;

private:
    HRESULT hr_;
};

// Sets an environment variable (none removes it) and restores it when it goes.
class EnvironmentOverride {
public:
    EnvironmentOverride(const wchar_t* name, const std::wstring* value);
    EnvironmentOverride(const wchar_t* name, const std::wstring& value) : EnvironmentOverride(name, &value) {}
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    std::wstring name_, old_;
    bool had_ = false;
};

// The tool the code under test is given, and the work folder for its
// previews: empty until one of the three below has set them.
const ToolPlace& testTool();
const std::wstring& testWorkFolder();
// Both as a window is given them, with no settings folder.
WorkPaths testWorkPaths();

// Makes the test's tool the real, extracted image tool with its policy, in a
// shared folder that is also the work folder.
void useRealMagick();
// The same tool and policy copied into a folder of the test's own, which
// becomes the work folder too: for tests that look at the tool's folder.
void useRealMagickIn(const std::wstring& folder);
// Makes the test's tool the stand-in tool, with the program's policy beside
// it, which logs to logPath; the work folder stays. Gives the stand-in back,
// for fixtures whose members are made with it.
ToolPlace useFakeMagick(const std::wstring& logPath);

// A place outside the tool's folder from which the tool would read a
// policy.xml: the folder an environment setting names (with the sub-folder
// the tool looks in), or the current folder when variable is none. The tool
// falls back from XDG_CONFIG_HOME to LOCALAPPDATA, APPDATA and USERPROFILE in
// turn, so a place further down that list is tried with those before it unset.
struct PolicyPlace {
    const char* where;
    const wchar_t* variable;
    const wchar_t* subFolder;
    std::vector<const wchar_t*> unset;
};
const std::vector<PolicyPlace>& userPolicyPlaces();

// A policy that lifts every restriction of the program's own: all coders and
// delegates, images up to a million pixels wide.
extern const char kPermissivePolicy[];

// A policy that refuses every coder.
extern const char kRefusingPolicy[];

// A policy (kPermissivePolicy unless given) put in a place under the folder
// given, and that place made the one the tool would look in, until this goes.
class PlantedPolicy {
public:
    PlantedPolicy(const PolicyPlace& place, const std::wstring& folder, const char* policy = kPermissivePolicy);
    ~PlantedPolicy();
    PlantedPolicy(const PlantedPolicy&) = delete;
    PlantedPolicy& operator=(const PlantedPolicy&) = delete;

private:
    std::vector<std::unique_ptr<EnvironmentOverride>> settings_;
    std::wstring oldCurrent_;
};

// What a program printed, output and error output together, ended when it
// has not ended in two minutes; nothing when it could not start.
std::string runCapture(const std::wstring& program, const std::vector<std::wstring>& args);

// Format, width and height as the real tool's identify reports them
// ("JPEG 64 32"), or empty when it cannot read the file.
std::string identify(const std::wstring& path);

// Runs a program and waits; returns its exit code, or -1 when it did not start.
// env entries NAME=value are added to, or replace, our own.
int runAndWait(const std::wstring& program, const std::vector<std::wstring>& args,
               const std::vector<std::wstring>& env = {}, DWORD timeoutMs = 120000);

// Runs a program as runAndWait does, but as a user would: waits until its
// window with the title is shown, closes it with the close command and waits
// for the program to end. Returns the exit code; -1 when it did not start, -2
// when it did not show the window or end in time (it is then ended), -3 when
// it ended with status 0 without ever showing the window.
int runAndCloseWindow(const std::wstring& program, const std::vector<std::wstring>& args,
                      const std::vector<std::wstring>& env, const std::wstring& title, DWORD timeoutMs = 120000,
                      const std::function<void(HWND window)>& whileShown = {});

// The pixel's red, green, blue and alpha from 0 to 255 as "r,g,b,a", read
// by the real tool.
std::string pixelAt(const std::wstring& path, int x, int y);

// A black 8-bit grey PNG of the given size holding image data for its first
// rows only: all of them for a whole image, one for a small file declaring a
// huge canvas.
std::string grayPng(std::uint32_t width, std::uint32_t height, std::uint32_t rows);

// A black 8-bit RGB PNG of the given size, deflated as far as deflate goes
// (1032 bytes of rows to one): 1.16 MB for 20000 x 20000, the size of a
// picture any program that can hold it can decode.
std::string blackPng(std::uint32_t width, std::uint32_t height);

// The JPEG's frame claiming the given size, its scan cut after 16 bytes: a
// file of a few hundred bytes whose decoder fills all it leaves out.
std::string withClaimedJpegSize(const std::string& jpeg, std::uint16_t width, std::uint16_t height);

// The PNG with a text chunk of the type (tEXt, zTXt or iTXt), keyword and
// text put after its header chunk, or before its end chunk with afterPixels.
std::string withPngText(const std::string& png, const std::string& type, const std::string& keyword,
                        const std::string& text, bool afterPixels = false);

// A JPEG with an EXIF orientation tag, made from a plain JPEG.
std::string withExifOrientation(const std::string& jpeg, int orientation);

// The same with the Exif block written big-endian ("MM"), as some cameras do.
std::string withBigEndianExifOrientation(const std::string& jpeg, int orientation);

// A field of an Exif directory: its tag, its TIFF type (1 BYTE, 3 SHORT,
// 4 LONG, 8 SSHORT, 9 SLONG …) and its values.
struct ExifField {
    std::uint16_t tag = 0, type = 3;
    std::vector<std::uint32_t> values;
};

// The JPEG with an Exif block in the byte order given, laid out as a
// camera's: the first directory with the fields of ifd0 and the Exif
// directory's pointer, the Exif directory (its version), and when ifd1 is not
// empty the thumbnail's directory with those fields; values of more than four
// bytes after them.
std::string withExifFields(const std::string& jpeg, bool bigEndian, std::vector<ExifField> ifd0,
                           const std::vector<ExifField>& ifd1 = {});

// What withPlaceAndCamera puts in a JPEG, as the tool reports it back.
inline constexpr char kTestCamera[] = "TIRVOCAM-X100";
inline constexpr char kTestComment[] = "SECRET-COMMENT-42";
inline constexpr char kTestProfileName[] = "TiRVO test profile";

// A small valid ICC colour profile (RGB display, gamma 2.2) whose
// description is kTestProfileName.
std::string testIccProfile();

// A JPEG carrying what a phone's photo carries: an Exif block with the camera
// model (kTestCamera) and a GPS position (37° 33' 12.34" N), the colour
// profile testIccProfile() and a comment (kTestComment).
std::string withPlaceAndCamera(const std::string& jpeg);

// Everything the real tool reports of an image: its properties (Exif fields,
// comment, the colour profile's description) and its profiles.
std::string describeFully(const std::wstring& path);

// The markers of a JPEG up to its frame header, of the given size, and its
// end: what a header reader sees of a photo, with no picture to decode.
std::string jpegHeaderOnly(std::uint16_t width, std::uint16_t height);

// A 24-bit BMP of fine detail drawn with GDI: black text in small letters,
// lines one and two pixels wide at many angles, a checkerboard of single
// pixels and coloured blocks with hard edges.
std::string fineDetailBmp(int width, int height);

// How far two images are apart by the real tool's compare: the PSNR in dB
// (infinity for equal pictures), or the RMSE from 0 to 1; none when the tool
// cannot compare them (other sizes, unreadable files).
std::optional<double> imagePsnr(const std::wstring& a, const std::wstring& b);
std::optional<double> imageRmse(const std::wstring& a, const std::wstring& b);

// The arguments of one "start" line of the stand-in tool's log, after the
// settings every run leads with (output names taken literally, its limits of
// memory and disk): the images' own arguments.
std::vector<std::string> splitLoggedArgs(const std::string& field);

// The limits of memory and disk a run was given, from its "start" line.
struct LoggedLimits {
    std::uint64_t memory = 0, disk = 0;
};
LoggedLimits loggedLimits(const std::string& field);

// Every argument of every run the stand-in tool logged, in order.
std::vector<std::string> loggedArguments(const std::wstring& logPath);

// Lines the stand-in tool logged, each split into its fields.
std::vector<std::vector<std::string>> readFakeLog(const std::wstring& logPath);

}  // namespace testing_support
