import { beforeEach, describe, expect, test } from "vitest";
import { localSettings } from "../platform/settings/local-settings";
import {
  initPreferencesStore,
  usePreferencesStore,
  zoomPercent,
  type PreferencesState,
} from "./preferences-store";

const rootFontSize = () => document.documentElement.style.fontSize;
const repeat = (times: number, step: keyof PreferencesState) => {
  for (let i = 0; i < times; i++) (usePreferencesStore.getState()[step] as () => void)();
};

beforeEach(() => {
  localStorage.clear();
  document.documentElement.style.fontSize = "";
  usePreferencesStore.setState({ zoom: 1, theme: "light" });
});

describe("zoom", () => {
  test.each([
    { steps: 10, op: "zoomIn", shown: "200%", stored: "2" },
    { steps: 14, op: "zoomIn", shown: "200%", stored: "2" },
    { steps: 2, op: "zoomIn", shown: "120%", stored: "1.2000000000000002" },
    { steps: 3, op: "zoomOut", shown: "70%", stored: "0.7000000000000001" },
    { steps: 4, op: "zoomOut", shown: "70%", stored: "0.7" },
  ] as const)("$steps × $op shows $shown and stores $stored", ({ steps, op, shown, stored }) => {
    repeat(steps, op);
    const { zoom } = usePreferencesStore.getState();
    expect(zoomPercent(zoom)).toBe(shown);
    expect(localSettings.getItem("zenlark_zoom")).toBe(stored);
    expect(Number(stored)).toBe(zoom);
    expect(rootFontSize()).toBe(`${zoom * 16}px`);
  });

  test("reset stores 1 and puts the root font size back to 16 px", () => {
    repeat(3, "zoomIn");
    usePreferencesStore.getState().resetZoom();
    expect(localSettings.getItem("zenlark_zoom")).toBe("1");
    expect(rootFontSize()).toBe("16px");
  });

  test("a stored zoom is applied at load; 1 leaves the root alone", () => {
    localStorage.setItem("zenlark_zoom", "1.3");
    initPreferencesStore();
    expect(usePreferencesStore.getState().zoom).toBe(1.3);
    expect(rootFontSize()).toBe(`${1.3 * 16}px`);

    document.documentElement.style.fontSize = "";
    localStorage.setItem("zenlark_zoom", "1");
    initPreferencesStore();
    expect(rootFontSize()).toBe("");
  });
});

test.each([
  [
    "nothing stored",
    {},
    { theme: "light", zoom: 1, fontSize: 14, sidebarCollapsed: false, chatPanelHeight: 280 },
  ],
  [
    "every key stored",
    {
      zenlark_theme: "system",
      zenlark_zoom: "0.9",
      zenlark_font_size: "16",
      zenlark_sidebar: "collapsed",
      zenlark_chat_height: "320",
    },
    { theme: "system", zoom: 0.9, fontSize: 16, sidebarCollapsed: true, chatPanelHeight: 320 },
  ],
  [
    "unreadable values fall back",
    {
      zenlark_theme: "purple",
      zenlark_zoom: "big",
      zenlark_font_size: "",
      zenlark_sidebar: "expanded",
      zenlark_chat_height: "tall",
    },
    { theme: "light", zoom: 1, fontSize: 14, sidebarCollapsed: false, chatPanelHeight: 280 },
  ],
])("initial preferences: %s", (_name, stored, expected) => {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  initPreferencesStore();
  expect(usePreferencesStore.getState()).toMatchObject(expected);
});

test("setTheme stores the choice and marks the root; system follows the OS preference", () => {
  const setPrefersDark = (dark: boolean) => {
    window.matchMedia = ((query: string) => ({
      matches: dark && query.includes("dark"),
      addEventListener() {},
      removeEventListener() {},
    })) as unknown as typeof window.matchMedia;
  };
  const { setTheme } = usePreferencesStore.getState();
  setPrefersDark(true);
  setTheme("system");
  expect(document.documentElement.dataset.theme).toBe("dark");
  expect(localSettings.getItem("zenlark_theme")).toBe("system");
  setPrefersDark(false);
  setTheme("system");
  expect(document.documentElement.dataset.theme).toBe("light");
  setTheme("dark");
  expect(document.documentElement.dataset.theme).toBe("dark");
  expect(usePreferencesStore.getState().theme).toBe("dark");
});
