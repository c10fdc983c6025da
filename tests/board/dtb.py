#!/usr/bin/env python3
"""Writes the vexpress-a15 device tree with its PL111 display controller
driving a 640 x 480 panel: Debian's tree wires the controller to an HDMI
bridge on I2C, which the kernel's PL111 framebuffer driver cannot use; it
takes a "panel-dpi" with its timing. The memory bandwidth is raised so that
32 bits a pixel is allowed.   usage: dtb.py KERNEL_DTB_FOLDER OUT.dtb"""
import re
import subprocess
import sys

PANEL = """
	pirt-panel {
		compatible = "panel-dpi";
		port {
			endpoint {
				remote-endpoint = <%s>;
				phandle = <0xfb01>;
			};
		};
		panel-timing {
			clock-frequency = <25175000>;
			hactive = <640>; vactive = <480>;
			hfront-porch = <16>; hback-porch = <48>; hsync-len = <96>;
			vfront-porch = <10>; vback-porch = <33>; vsync-len = <2>;
		};
	};
"""


def main():
    src, out = sys.argv[1], sys.argv[2]
    text = subprocess.run(["dtc", "-q", "-I", "dtb", "-O", "dts", f"{src}/vexpress-v2p-ca15-tc1.dtb"],
                          check=True, capture_output=True, text=True).stdout
    i = text.index("clcd@1f0000 {")
    j = text.index("endpoint {", i)
    k = text.index("};", j)
    endpoint = re.search(r"phandle = <(0x[0-9a-f]+)>", text[j:k]).group(1)
    text = text[:j] + re.sub(r"remote-endpoint = <0x[0-9a-f]+>", "remote-endpoint = <0xfb01>", text[j:k]) + text[k:]
    port = text.index("port {", i)
    text = text[:i] + re.sub(r"max-memory-bandwidth = <0x[0-9a-f]+>", "max-memory-bandwidth = <0x10000000>",
                             text[i:port]) + text[port:]
    last = text.rstrip().rindex("};")
    text = text[:last] + PANEL % endpoint + text[last:]
    subprocess.run(["dtc", "-q", "-I", "dts", "-O", "dtb", "-o", out, "-"], input=text, check=True, text=True)


if __name__ == "__main__":
    main()
