"""What the truth-set scripts share: installing their Debian packages when missing, and writing
straight RGBA with the smallest PNG encoding PIL offers."""

import os
import subprocess
import sys


def ensure_debian_packages(packages):
    """Installs the packages that dpkg does not list as installed (needs root or sudo)."""
    missing = [p for p in packages
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p], capture_output=True,
                                 text=True).stdout != "install ok installed"]
    if not missing:
        return
    prefix = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(prefix + ["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(prefix + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                   check=True, env=env)


def save_rgba_png(image, path):
    image.convert("RGBA").save(path, optimize=True)
    print(f"{os.path.basename(path)}: {image.width}x{image.height}", file=sys.stderr)
