#include "cmd/volumes/scripts.h"

#include <map>

#include <fmt/format.h>

namespace vorn::cmd {

namespace {

// resolve sets $r to the path with every link resolved. A link target may
// end in line feeds, which $( ) would drop, so that a name leading off the
// volume could pass for it: the dot after realpath's answer keeps them and
// goes again with the one line feed realpath adds.
constexpr const char* resolveFunction = R"sh(resolve() { r=$(realpath "$1" 2>/dev/null && printf .) && r=${r%?.}; }
)sh";

// The mount must be a folder (3); $t, the path with every link resolved,
// must lie on it (5) and exist (4). The mount is compared without a
// trailing slash so that "/" works, and quoted so that it is no pattern.
constexpr const char* resolveTargetStep = R"sh(resolve "$1" && root=$r && [ -d "$root" ] || exit 3
resolve "$1/$2" && t=$r || exit 4
case "$t/" in "${root%/}"/*) ;; *) exit 5 ;; esac
[ -e "$t" ] || [ -h "$t" ] || exit 4
)sh";

// As above for the folder $d, which must be one (6); the name $3 is not
// resolved, so a link of that name is handled as the link.
constexpr const char* resolveFolderStep = R"sh(resolve "$1" && root=$r && [ -d "$root" ] || exit 3
resolve "$1/$2" && d=$r || exit 4
case "$d/" in "${root%/}"/*) ;; *) exit 5 ;; esac
[ -d "$d" ] || exit 6
t="${d%/}/$3"
)sh";

constexpr const char* listBody = R"sh([ -d "$t" ] || exit 6
cd "$t" 2>/dev/null || exit 6
for f in * .[!.]* ..?*; do
  [ -e "$f" ] || [ -h "$f" ] || continue
  stat -c '%F|%s|%Y|%n' -- "$f" 2>/dev/null && printf '\0'
done
exit 0
)sh";

constexpr const char* readBody = R"sh([ -f "$t" ] || exit 6
exec cat -- "$t"
)sh";

// The data goes to a file of this shell's own, made afresh (noclobber after
// removing whatever had the name) and removed on every way out. It replaces
// the target only when it is whole: ended by the client's count of the
// bytes it sent (see uploadEnding, 34 bytes), which must be that of the
// bytes that came before it, and with the client still there to hear about
// it. A client that broke off ends the input too, but without the count.
constexpr const char* writeBody = R"sh([ -d "$t" ] && exit 8
tmp="${d%/}/.vorn-upload.$$"
trap 'rm -f -- "$tmp"' EXIT
trap 'exit 10' HUP INT TERM PIPE
rm -f -- "$tmp"
set -C
cat > "$tmp" || exit 10
size=$(stat -c %s -- "$tmp") || exit 10
n=$((size - 34))
[ "$n" -ge 0 ] && [ "$(dd if="$tmp" bs=1 skip="$n" 2>/dev/null)" = "$(printf 'vornctl sent %020d' "$n")" ] || exit 12
dd if=/dev/null of="$tmp" bs=1 seek="$n" 2>/dev/null || exit 10
echo received || exit 10
mv -f -- "$tmp" "$t" || exit 10
)sh";

constexpr const char* removeBody = R"sh([ -e "$t" ] || [ -h "$t" ] || exit 4
if [ -d "$t" ] && [ ! -h "$t" ] && [ "$4" != "-r" ]; then exit 11; fi
rm -rf -- "$t" || exit 10
)sh";

const std::map<int, std::string> exitMessages = {
    {3, "the volume is not mounted in the running app"},
    {4, "no such file or folder"},
    {5, "the path must stay inside the volume"},
    {6, "not a folder, or not a file"},
    {8, "a folder with that name exists already"},
    {9, "the volume itself cannot be deleted"},
    {10, "the app could not finish the operation"},
    {11, "that is a folder: pass -r to delete it with everything in it"},
    {12, "the file changed while it was copied; nothing was replaced"},
};

}  // namespace

std::string uploadEnding(std::uint64_t bytesSent) { return fmt::format("vornctl sent {:020}\n", bytesSent); }

const std::string& volumeScript(VolumeOp op) {
  static const std::map<VolumeOp, std::string> scripts = {
      {VolumeOp::list, std::string(resolveFunction) + resolveTargetStep + listBody},
      {VolumeOp::read, std::string(resolveFunction) + resolveTargetStep + readBody},
      {VolumeOp::write, std::string(resolveFunction) + resolveFolderStep + writeBody},
      // The mount itself has no name in a folder, and is never deleted.
      {VolumeOp::remove, std::string("[ -n \"$3\" ] || exit 9\n") + resolveFunction + resolveFolderStep + removeBody},
  };
  return scripts.at(op);
}

std::string volumeExitMessage(int status) {
  auto found = exitMessages.find(status);
  return found != exitMessages.end() ? found->second : fmt::format("the app answered with exit status {}", status);
}

}  // namespace vorn::cmd
