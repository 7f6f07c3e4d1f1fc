"""The engagement services of the launch scene: notifications (the manager with the notification service
on its own object), the retention reminders, analytics with the tracking-consent request, and the behaviours
the launch scene carries for services the game does not use. All of them survive every later load.
"""

from docs import comp, obj


def launch_objects():
    return [
        obj("NotificationManager", [comp("NotificationService"), comp("NotificationManager")]),
        obj("DailyRetentionCaller", [comp("DailyRetentionCaller")]),
        obj("GameAnalytics", [comp("GameAnalyticsController")]),
        obj("Firebase", [comp("FireBaseAnalytics"), comp("FireBaseAnalyticsInitializer"), comp("CrashlyticsInit"),
                         comp("MyFireBaseRemoteConfig")]),
    ]
