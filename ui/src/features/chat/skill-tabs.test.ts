import { afterEach, beforeEach, expect, it } from "vitest";
import { openTab } from "../../app/tabs-store";
import { createChatStore } from "./chat-store";
import { bindSkillTabs } from "./skill-tabs";

let store: ReturnType<typeof createChatStore>;
let unbind: () => void;
beforeEach(() => {
  localStorage.clear();
  store = createChatStore();
  unbind = bindSkillTabs(store);
});
afterEach(() => unbind());

it.each([
  ["a chat tab for a skill binds the chat to it", "chat", { skillId: "s-1" }, "s-1"],
  ["a chat tab without a skill leaves the binding", "chat", undefined, "s-0"],
  ["another kind of tab naming a skill leaves it", "skill", { skillId: "s-1" }, "s-0"],
])("%s", (_case, type, data, active) => {
  store.getState().setActiveSkill("s-0");
  openTab(type, "T", data);
  expect(store.getState().activeSkillId).toBe(active);
});
