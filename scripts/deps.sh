# Sourced by scripts/run and scripts/test: installs the Debian packages the build needs.
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
          libxcb1-dev libgtest-dev zlib1g-dev libmpfr-dev libgmp-dev qt6-translations-l10n "$@")

# Root runs apt-get itself; anyone else through sudo, which must not stop to ask for a
# password: -n fails at once instead, and says why.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo -n "$@"
  else
    echo "Not root and no sudo: cannot run $*" >&2
    return 1
  fi
}

# A package is there when dpkg has it unpacked and configured; pending triggers
# (triggers-pending, triggers-awaited) do not make it less usable.
installed() {
  case "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" in
  installed | triggers-pending | triggers-awaited) return 0 ;;
  *) return 1 ;;
  esac
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Makes a locale such as ru_RU.UTF-8 available (package locales) unless it already is.
ensure_locale() {
  local name=$1
  local wanted
  wanted=$(echo "$name" | tr 'A-Z' 'a-z' | sed 's/utf-8$/utf8/')
  if locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx "$wanted"; then
    return 0
  fi
  echo "Generating the locale $name"
  as_root localedef -i "${name%%.*}" -c -f "${name#*.}" -A /usr/share/locale/locale.alias "$name"
}
