// The automations' list, which the "Engines" feature shows in the navigation;
// kept apart from index.ts so that registering a feature loads no view.
export { AutomationNavList } from "./views/AutomationNavList";
